" quorin assembly: instructions as quorin shows them, one per line, with
" # comments; the same pieces as the TextMate grammar colours.
if exists('b:current_syntax')
  finish
endif

syntax case match
syntax keyword qasmStack Push Dup Swap Discard Store Retrieve
syntax keyword qasmIo OutputChar OutputNum ReadChar ReadNum
syntax keyword qasmFlow Return End
syntax keyword qasmDirective bytes print
syntax match qasmNameDef /\<\(cell\|const\)\>/ nextgroup=qasmName skipwhite
syntax match qasmName /[A-Za-z_][A-Za-z0-9_]*/ contained
syntax match qasmPushName /\(\<Push\s\+\)\@<=[A-Za-z_][A-Za-z0-9_]*\>/
syntax match qasmSeparator /;/
syntax match qasmInfix /\<Infix\>\(\s\+\(Plus\|Minus\|Times\|Divide\|Modulo\)\>\)\?/
syntax match qasmLabelDef /\<Label\>/ nextgroup=qasmLabelName skipwhite
syntax match qasmLabelName /[A-Za-z0-9_]\+/ contained
syntax match qasmTransfer /\<\(Call\|Jump\)\>/ nextgroup=qasmTarget skipwhite
syntax match qasmTransfer /\<If\>\(\s\+\(Zero\|Negative\)\>\)\?/ nextgroup=qasmTarget skipwhite
syntax match qasmTarget /[A-Za-z0-9_]\+/ contained
syntax match qasmRaw /\<raw\>/ nextgroup=qasmTokens skipwhite
syntax match qasmTokens /[STLABC \t]\+/ contained
syntax match qasmNumber /\(\w\)\@<!(\?[-+]\?\d\+)\?\(\w\)\@!/
syntax match qasmNumber /\(\w\)\@<![-+]\?0[xX]\x\+\>/
syntax match qasmNumber /\(\w\)\@<![-+]\?0[oO]\o\+\>/
" After the numbers: of two matches at one place, the later one wins.
syntax match qasmPosition /^\s*\d\+:/
syntax match qasmEscape /\\\(x\x\x\|[ntr0\\'"]\)/ contained
syntax match qasmCharacter /'\(\\\(x\x\x\|[ntr0\\'"]\)\|[^'\\]\)'/ contains=qasmEscape
syntax region qasmString start=/"/ skip=/\\./ end=/"\|$/ contains=qasmEscape oneline
syntax match qasmComment /#.*$/

highlight default link qasmPosition Comment
highlight default link qasmStack Statement
highlight default link qasmIo Function
highlight default link qasmFlow Keyword
highlight default link qasmDirective PreProc
highlight default link qasmNameDef PreProc
highlight default link qasmName Constant
highlight default link qasmPushName Constant
highlight default link qasmSeparator Delimiter
highlight default link qasmInfix Operator
highlight default link qasmLabelDef Keyword
highlight default link qasmLabelName Function
highlight default link qasmTransfer Conditional
highlight default link qasmTarget Identifier
highlight default link qasmRaw PreProc
highlight default link qasmTokens Constant
highlight default link qasmNumber Number
highlight default link qasmCharacter Character
highlight default link qasmEscape SpecialChar
highlight default link qasmString String
highlight default link qasmComment Comment

let b:current_syntax = 'qasm'
