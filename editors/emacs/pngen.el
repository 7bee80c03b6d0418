;;; pngen.el --- pngen decks with eglot and pngen --lsp  -*- lexical-binding: t -*-

;; A mode for finite-element input decks, served by `pngen --lsp' through
;; eglot (built into Emacs 29; from ELPA before). In init.el:
;;
;;   (add-to-list 'load-path "/path/to/pngen/editors/emacs")
;;   (require 'pngen)
;;
;; Decks (*.dat, *.inp) open in `pngen-mode' and eglot starts the server:
;; diagnostics with flymake, hover with eldoc, M-. and M-? for a node's card
;; and its uses, C-c C-p (`pngen-preview') for the model's page in a browser.

;;; Code:

(require 'eglot)

(defgroup pngen nil "Finite-element input decks." :group 'languages)

(defcustom pngen-program "pngen"
  "The pngen program; pngen-lsp must stand beside it or on the path."
  :type 'string)

(defcustom pngen-settings '(:lint t :inlayHints :json-false)
  "The server's settings, as a plist: :switches, :deckSwitches, :variant,
:lint, :inlayHints, :debounceMs, :maxFindings."
  :type 'plist)

(define-derived-mode pngen-mode fundamental-mode "pngen"
  "A mode for pngen decks: card images in fixed columns or free format."
  (setq-local indent-tabs-mode nil)
  (setq-local eglot-workspace-configuration (list :pngen pngen-settings)))

(add-to-list 'auto-mode-alist '("\\.\\(dat\\|inp\\)\\'" . pngen-mode))
(add-to-list 'eglot-server-programs
             `(pngen-mode . (,pngen-program "--lsp" :initializationOptions (:pngen ,pngen-settings))))
(add-hook 'pngen-mode-hook #'eglot-ensure)

(defun pngen-preview ()
  "Write the model's page beside the deck and open it in a browser."
  (interactive)
  (let* ((server (eglot-current-server))
         (uri (funcall (if (fboundp 'eglot-path-to-uri) 'eglot-path-to-uri 'eglot--path-to-uri) (buffer-file-name)))
         (result (jsonrpc-request server :workspace/executeCommand
                                  `(:command "pngen.preview" :arguments [,uri]))))
    (browse-url-of-file (plist-get result :path))))

(define-key pngen-mode-map (kbd "C-c C-p") #'pngen-preview)

(provide 'pngen)
;;; pngen.el ends here
