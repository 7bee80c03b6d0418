-- pngen's language server for decks in Neovim (0.7 or later), on the
-- built-in client vim.lsp. Put this folder on the runtimepath, or copy this
-- file into ~/.config/nvim/lua/, and in init.lua:
--
--   require("pngen").setup()                      -- *.dat and *.inp decks
--   require("pngen").setup({ patterns = { "*.deck" }, settings = { variant = "long" } })
--
-- Then open a deck: diagnostics appear as you type; K shows the hover, gd
-- goes to a node's card, gr lists its uses (with the usual vim.lsp
-- mappings), :PngenPreview writes the model's page beside the deck and
-- opens it in a browser.
local M = {}

M.defaults = {
  cmd = { "pngen", "--lsp" },
  patterns = { "*.dat", "*.inp" },
  -- The server's settings: switches = { "/l" }, variant = "long",
  -- deckSwitches = { ["big*.dat"] = { "--memory=64M" } }, lint = true,
  -- inlayHints = false, debounceMs = 30, maxFindings = 100.
  settings = {},
}

local client_id = nil
local options = M.defaults

local function root_of(bufnr)
  local name = vim.api.nvim_buf_get_name(bufnr)
  return vim.fn.fnamemodify(name, ":p:h")
end

local function client_config(bufnr)
  return {
    name = "pngen",
    cmd = options.cmd,
    root_dir = root_of(bufnr),
    init_options = { pngen = options.settings },
    settings = { pngen = options.settings },
    on_attach = function(_, buf)
      -- Neovim 0.10 and later show inlay hints once asked to; the server sends them when the setting is on.
      if options.settings.inlayHints and vim.lsp.inlay_hint and vim.lsp.inlay_hint.enable then
        if not pcall(vim.lsp.inlay_hint.enable, true, { bufnr = buf }) then pcall(vim.lsp.inlay_hint.enable, buf, true) end
      end
    end,
  }
end

--- Starts the server once and attaches buffer `bufnr` to it.
function M.attach(bufnr)
  bufnr = bufnr or vim.api.nvim_get_current_buf()
  if vim.lsp.start then
    -- Neovim 0.8 and later: one client for every deck, reused by name.
    local config = client_config(bufnr)
    vim.lsp.start(config, { bufnr = bufnr, reuse_client = function(client) return client.name == "pngen" end })
    return
  end
  if client_id == nil or vim.lsp.get_client_by_id(client_id) == nil then
    client_id = vim.lsp.start_client(client_config(bufnr))
  end
  if client_id then vim.lsp.buf_attach_client(bufnr, client_id) end
end

--- Asks the server for the deck's page and opens it.
function M.preview()
  local bufnr = vim.api.nvim_get_current_buf()
  local params = { command = "pngen.preview", arguments = { vim.uri_from_bufnr(bufnr) } }
  vim.lsp.buf_request(bufnr, "workspace/executeCommand", params, function(err, result)
    if err then
      vim.notify("pngen: " .. (err.message or "no preview"), vim.log.levels.ERROR)
      return
    end
    vim.notify("pngen: " .. result.path)
    local open = vim.fn.has("mac") == 1 and "open" or "xdg-open"
    if vim.fn.executable(open) == 1 then vim.fn.jobstart({ open, result.path }, { detach = true }) end
  end)
end

function M.setup(opts)
  options = vim.tbl_deep_extend("force", M.defaults, opts or {})
  local group = vim.api.nvim_create_augroup("pngen", { clear = true })
  vim.api.nvim_create_autocmd({ "BufReadPost", "BufNewFile" }, {
    group = group,
    pattern = options.patterns,
    callback = function(args)
      vim.bo[args.buf].filetype = "pngen"
      M.attach(args.buf)
    end,
  })
  vim.api.nvim_create_user_command("PngenPreview", M.preview, {})
end

return M
