// The VS Code client of pngen --lsp: starts the server for pngen decks and
// adds the command that opens the model's page in a browser.
const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");

let client;

function settings() {
  const c = vscode.workspace.getConfiguration("pngen");
  return {
    switches: c.get("switches"),
    deckSwitches: c.get("deckSwitches"),
    variant: c.get("variant"),
    lint: c.get("lint"),
    inlayHints: c.get("inlayHints"),
    debounceMs: c.get("debounceMs"),
    maxFindings: c.get("maxFindings"),
  };
}

async function activate(context) {
  const command = vscode.workspace.getConfiguration("pngen").get("path") || "pngen";
  client = new LanguageClient(
    "pngen",
    "pngen decks",
    { command, args: ["--lsp"] },
    {
      documentSelector: [{ scheme: "file", language: "pngen" }],
      initializationOptions: { pngen: settings() },
    },
  );
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration((e) => {
      if (e.affectsConfiguration("pngen") && client)
        client.sendNotification("workspace/didChangeConfiguration", { settings: { pngen: settings() } });
    }),
    vscode.commands.registerCommand("pngen.openPreview", async () => {
      const editor = vscode.window.activeTextEditor;
      if (!editor || !client) return;
      try {
        const r = await client.sendRequest("workspace/executeCommand", {
          command: "pngen.preview",
          arguments: [editor.document.uri.toString()],
        });
        await vscode.env.openExternal(vscode.Uri.parse(r.uri));
      } catch (e) {
        vscode.window.showErrorMessage("pngen: " + (e.message || e));
      }
    }),
  );
  await client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
