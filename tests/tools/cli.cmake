# Command-line checks of the companion tools, run by CTest as
#   cmake -DCHECK=NAME -D... -P cli.cmake
# Each check ends with a FATAL_ERROR message when what it sees is wrong.
cmake_minimum_required(VERSION 3.20)

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# Everything but the last line (the listing's closing comment, which gives
# the byte length of the text).
function(without_last_line text out)
  string(REGEX REPLACE "[^\n]*\n$" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(work "${WORK_DIR}/${CHECK}${EXAMPLE}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

if(CHECK STREQUAL "asm-errors")
  # Every bad line is reported with its file, line and column, then the line
  # and a caret under the column; nothing is written; the status is 2.
  file(WRITE "${work}/bad.qasm" "Push 1\n\tPush\tx\nJump 'a'\nOutputChar\nPush ''\n")
  execute_process(COMMAND "${ASM}" -o "${work}/bad.qr" "${work}/bad.qasm"
                  WORKING_DIRECTORY "${work}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(expected
      "${work}/bad.qasm:2:7: not a number: `x` (decimal, 0x hexadecimal, 0o octal, or a character in single quotes)\n"
      "\tPush\tx\n\t    \t^\n"
      "${work}/bad.qasm:3:6: a label is a quoted string of spaces and tabs or a name, not a character\n"
      "Jump 'a'\n     ^\n"
      "${work}/bad.qasm:5:6: empty character literal (write a quote as '\\'')\nPush ''\n     ^\n")
  string(JOIN "" expected ${expected})
  if(NOT status EQUAL 2)
    fail("quorin-asm exit status ${status}, expected 2")
  endif()
  if(NOT err STREQUAL expected)
    fail("quorin-asm standard error:\n${err}\nexpected:\n${expected}")
  endif()
  if(EXISTS "${work}/bad.qr")
    fail("quorin-asm wrote an output file for a program with errors")
  endif()

elseif(CHECK STREQUAL "asm-warnings")
  # Warnings have the form of errors with "warning: " in front, the stack
  # checker's among the assembler's in order of line and column; they leave
  # the status 0 and the program written; -Werror makes them errors. Files that
  # cannot be read or written are reported with the system's reason.
  file(WRITE "${work}/w.qasm" "Label done\n  If Zero dnoe\nLabel done\nPush 1\n")
  execute_process(COMMAND "${ASM}" -o "${work}/w.qr" "${work}/w.qasm" RESULT_VARIABLE status ERROR_VARIABLE err)
  string(CONCAT expected
      "${work}/w.qasm:1:7: warning: label `done` is never named: no Call, Jump or If goes to it\nLabel done\n      ^\n"
      "${work}/w.qasm:2:3: warning: the stack is empty here on every way in; `If Zero dnoe` needs 1\n"
      "  If Zero dnoe\n  ^\n"
      "${work}/w.qasm:2:11: warning: no Label defines `dnoe`; did you mean `done`?\n  If Zero dnoe\n          ^\n"
      "${work}/w.qasm:3:7: warning: label `done` is defined again: the Label at line 1 is the one that counts\n"
      "Label done\n      ^\n"
      "${work}/w.qasm:4:1: warning: the last instruction, `Push 1`, can run past the end of the program"
      " (no End, Jump or Return after it)\nPush 1\n^\n")
  if(NOT status EQUAL 0 OR NOT err STREQUAL expected OR NOT EXISTS "${work}/w.qr")
    fail("quorin-asm warnings: status ${status}, standard error:\n${err}\nexpected:\n${expected}")
  endif()
  file(REMOVE "${work}/w.qr")
  execute_process(COMMAND "${ASM}" -Werror -o "${work}/w.qr" "${work}/w.qasm" RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT err STREQUAL "${expected}quorin-asm: warnings are errors (-Werror): nothing written\n"
     OR EXISTS "${work}/w.qr")
    fail("quorin-asm -Werror: status ${status}, standard error:\n${err}")
  endif()
  file(WRITE "${work}/ok.qasm" "End\n")
  execute_process(COMMAND "${ASM}" -o "${work}/no/such/dir/x.qr" "${work}/ok.qasm" RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT err STREQUAL "quorin-asm: ${work}/no/such/dir/x.qr: cannot write: No such file or directory\n")
    fail("quorin-asm to a missing directory: status ${status}, standard error: ${err}")
  endif()
  execute_process(COMMAND "${ASM}" "${work}/missing.qasm" RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT err STREQUAL "quorin-asm: ${work}/missing.qasm: cannot open for reading: No such file or directory\n")
    fail("quorin-asm of a missing file: status ${status}, standard error: ${err}")
  endif()
  execute_process(COMMAND "${ASM}" -m "${work}/ok.qasm" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err STREQUAL "quorin-asm: -m needs -o OUTPUT (or --map=FILE) to place the map\n")
    fail("quorin-asm -m to standard output: status ${status}, standard error: ${err}")
  endif()

elseif(CHECK STREQUAL "map")
  # quorin-asm -m writes PROGRAM.map beside the program; quorin-dis finds it
  # and lists with the assembly's names and lines, and leaves out (with a
  # warning) a map that belongs to another program.
  file(WRITE "${work}/count.qasm" "Push 3\nLabel loop\n  Push 1\n  Infix Minus\n  Dup\n  If Zero done\n  Jump loop\nLabel done\nEnd\n")
  execute_process(COMMAND "${ASM}" -m -o "${work}/count.qr" count.qasm WORKING_DIRECTORY "${work}"
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT EXISTS "${work}/count.qr.map")
    fail("quorin-asm -m: status ${status}, ${err}")
  endif()
  file(READ "${work}/count.qr.map" map)
  file(SIZE "${work}/count.qr" size)
  if(NOT map MATCHES "^quorin-map 1\nprogram ${size} [0-9a-f]+\nfile 0 count.qasm\npos 0 0 1 1\npos 1 0 2 1\npos 2 0 3 3\n"
     OR NOT map MATCHES "\npos 8 0 9 1\nlabel loop S\nlabel done T\n$")
    fail("the map of count.qasm:\n${map}")
  endif()
  execute_process(COMMAND "${DIS}" "${work}/count.qr" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(expected "0: Push 3  # count.qasm:1:1\n1: Label loop  # count.qasm:2:1\n2: Push 1  # count.qasm:3:3\n"
               "3: Infix Minus  # count.qasm:4:3\n4: Dup  # count.qasm:5:3\n5: If Zero done  # count.qasm:6:3\n"
               "6: Jump loop  # count.qasm:7:3\n7: Label done  # count.qasm:8:1\n8: End  # count.qasm:9:1\n"
               "# the text ends at byte offset ${size} after 9 instructions\n")
  string(JOIN "" expected ${expected})
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
    fail("quorin-dis with the map: status ${status}, ${err}\n${out}\nexpected:\n${expected}")
  endif()
  execute_process(COMMAND "${DIS}" --no-map "${work}/count.qr" RESULT_VARIABLE status OUTPUT_VARIABLE plain)
  if(NOT status EQUAL 0 OR NOT plain MATCHES "^0: Push 3\n1: Label \" \"\n")
    fail("quorin-dis --no-map:\n${plain}")
  endif()
  # The same map given by name, for a program read from standard input.
  execute_process(COMMAND "${DIS}" "--map=${work}/count.qr.map" INPUT_FILE "${work}/count.qr"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
    fail("quorin-dis --map= from standard input: status ${status}, ${err}\n${out}")
  endif()
  # Another program in its place: the map is left out.
  file(WRITE "${work}/other.qasm" "Label x\nJump x\n")
  execute_process(COMMAND "${ASM}" -o "${work}/count.qr" "${work}/other.qasm")
  execute_process(COMMAND "${DIS}" "${work}/count.qr" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^0: Label \" \"\n1: Jump \" \"\n"
     OR NOT err STREQUAL "quorin-dis: ${work}/count.qr.map: the source map is not used: it describes another program (the program changed since it was assembled: its size or digest differ)\n")
    fail("quorin-dis with a stale map: status ${status}, ${err}\n${out}")
  endif()
  file(WRITE "${work}/bad.map" "quorin-map 9\n")
  execute_process(COMMAND "${DIS}" "--map=${work}/bad.map" "${work}/count.qr" RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "quorin-dis: ${work}/bad.map: the source map is not used: line 1: a quorin source map of another version than 1 or 2\n")
    fail("quorin-dis with a map of another version: status ${status}, ${err}")
  endif()

elseif(CHECK STREQUAL "example")
  # The example's program is its assembly; quorin-dis lists it in a form
  # that quorin-asm assembles back to the same bytes; the -l listing of it
  # decodes to the same instructions.
  set(qasm "${SOURCE_DIR}/examples/${EXAMPLE}.qasm")
  set(qr "${SOURCE_DIR}/examples/${EXAMPLE}.qr")
  execute_process(COMMAND "${ASM}" -o "${work}/assembled.qr" "${qasm}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("quorin-asm ${qasm}: status ${status}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${work}/assembled.qr" "${qr}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    fail("${qr} is not the assembly of ${qasm}: run quorin-asm -o ${qr} ${qasm}")
  endif()
  # Its source map ships beside it, naming the assembly file beside it.
  execute_process(COMMAND "${ASM}" -m -o "${work}/mapped.qr" "${EXAMPLE}.qasm"
                  WORKING_DIRECTORY "${SOURCE_DIR}/examples" RESULT_VARIABLE status)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${work}/mapped.qr.map" "${qr}.map" RESULT_VARIABLE same)
  if(NOT status EQUAL 0 OR NOT same EQUAL 0)
    fail("${qr}.map is not the source map of ${qasm}: in examples/, run quorin-asm -m -o ${EXAMPLE}.qr ${EXAMPLE}.qasm")
  endif()
  execute_process(COMMAND "${DIS}" --no-map -o "${work}/listing.qasm" "${qr}" RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    fail("quorin-dis ${qr}: status ${status}, standard error: ${err}")
  endif()
  execute_process(COMMAND "${ASM}" -o "${work}/again.qr" "${work}/listing.qasm" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    fail("quorin-asm of the quorin-dis listing: status ${status}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${work}/again.qr" "${qr}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    fail("the quorin-dis listing of ${qr} assembles to other bytes")
  endif()
  execute_process(COMMAND "${ASM}" -l -o "${work}/listed.qr" "${qasm}" RESULT_VARIABLE status)
  execute_process(COMMAND "${DIS}" "${work}/listed.qr" RESULT_VARIABLE status2 OUTPUT_VARIABLE listed)
  file(READ "${work}/listing.qasm" plain)
  file(SIZE "${work}/listed.qr" listedSize)
  file(SIZE "${qr}" plainSize)
  without_last_line("${listed}" listed)
  without_last_line("${plain}" plain)
  if(NOT status EQUAL 0 OR NOT status2 EQUAL 0 OR NOT listed STREQUAL plain OR NOT listedSize GREATER plainSize)
    fail("the -l program of ${qasm} does not decode to the same instructions:\n${listed}")
  endif()

elseif(CHECK STREQUAL "dis-stops")
  # A program that cannot be decoded to its end: the listing holds all of
  # it, the reason goes to standard error too, and the status is 1.
  file(WRITE "${work}/broken.qr" "   \t\n \tx")
  execute_process(COMMAND "${DIS}" "${work}/broken.qr" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(reason "position 1: Unrecognised input at byte offset 6 (line 2, column 2): no opcode begins with S T")
  if(NOT status EQUAL 1)
    fail("quorin-dis exit status ${status}, expected 1")
  endif()
  if(NOT err STREQUAL "${work}/broken.qr: decoding stops at ${reason}\n")
    fail("quorin-dis standard error: ${err}")
  endif()
  set(expected "0: Push 1\n1: raw ST  # not an instruction: the tokens from byte offset 5 to the end\n"
               "# decoding stops at ${reason}\n")
  string(JOIN "" expected ${expected})
  if(NOT out STREQUAL expected)
    fail("quorin-dis listing:\n${out}\nexpected:\n${expected}")
  endif()
  execute_process(COMMAND "${DIS}" "${work}/missing.qr" RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT err MATCHES "cannot open")
    fail("quorin-dis of a missing file: status ${status}, ${err}")
  endif()

elseif(CHECK STREQUAL "man")
  # The manual pages are dated alike, and quorin(1) refers to each of the
  # others; they format without a warning.
  set(dates "")
  foreach(page quorin quorin-asm quorin-dis quorin-debug quorin-lsp)
    file(STRINGS "${SOURCE_DIR}/man/${page}.1" heading LIMIT_COUNT 1)
    string(REGEX MATCH "\"[^\"]*\" \"quorin" date "${heading}")
    list(APPEND dates "${date}")
  endforeach()
  list(REMOVE_DUPLICATES dates)
  list(LENGTH dates kinds)
  if(NOT kinds EQUAL 1)
    fail("the manual pages are dated differently: ${dates}")
  endif()
  file(READ "${SOURCE_DIR}/man/quorin.1" page)
  foreach(other quorin\\-asm quorin\\-dis quorin\\-debug quorin\\-lsp)
    string(FIND "${page}" ".BR ${other} (1)" at)
    if(at EQUAL -1)
      fail("quorin(1) does not refer to ${other}(1)")
    endif()
  endforeach()
  find_program(GROFF groff)
  if(NOT GROFF)
    message("groff is not installed: skipped")
    return()
  endif()
  foreach(page quorin quorin-asm quorin-dis quorin-debug quorin-lsp)
    execute_process(COMMAND "${GROFF}" -man -Tutf8 -ww "${SOURCE_DIR}/man/${page}.1"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT err STREQUAL "" OR out STREQUAL "")
      fail("groff on man/${page}.1: status ${status}\n${err}")
    endif()
    string(ASCII 8 backspace)
    string(REGEX REPLACE "[^\n]${backspace}" "" out "${out}")
    string(TOUPPER "${page}" upper)
    if(NOT out MATCHES "${upper}\\(1\\)" OR NOT out MATCHES "SYNOPSIS")
      fail("man/${page}.1 has no ${upper}(1) heading or no SYNOPSIS")
    endif()
  endforeach()

elseif(CHECK STREQUAL "install")
  # cmake --install puts the four programs and their pages under a prefix,
  # and the installed programs run.
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${work}/prefix"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    fail("cmake --install: status ${status}\n${out}${err}")
  endif()
  foreach(program quorin quorin-asm quorin-dis quorin-debug)
    if(NOT EXISTS "${work}/prefix/${BINDIR}/${program}")
      fail("not installed: ${BINDIR}/${program}")
    endif()
    if(NOT EXISTS "${work}/prefix/${MANDIR}/man1/${program}.1")
      fail("not installed: ${MANDIR}/man1/${program}.1")
    endif()
  endforeach()
  # The editors' files, where Vim, Neovim and a VS Code packager find them.
  foreach(file vim/vimfiles/syntax/qasm.vim vim/vimfiles/ftdetect/qasm.vim nvim/site/syntax/qasm.vim
               nvim/site/ftdetect/qasm.vim nvim/site/ftplugin/qasm.lua quorin/vscode/package.json
               quorin/vscode/syntaxes/qasm.tmLanguage.json)
    if(NOT EXISTS "${work}/prefix/${DATADIR}/${file}")
      fail("not installed: ${DATADIR}/${file}")
    endif()
  endforeach()
  set(bin "${work}/prefix/${BINDIR}")
  if(WITH_LSP)
    if(NOT EXISTS "${work}/prefix/${MANDIR}/man1/quorin-lsp.1")
      fail("not installed: ${MANDIR}/man1/quorin-lsp.1")
    endif()
    execute_process(COMMAND "${bin}/quorin-lsp" --help RESULT_VARIABLE s0 OUTPUT_VARIABLE help)
    if(NOT s0 EQUAL 0 OR NOT help MATCHES "^usage: quorin-lsp")
      fail("the installed quorin-lsp does not run: ${s0} ${help}")
    endif()
  endif()
  execute_process(COMMAND "${bin}/quorin-asm" -o "${work}/hello.qr"
                          "${work}/prefix/${DOCDIR}/examples/hello.qasm" RESULT_VARIABLE s1)
  execute_process(COMMAND "${bin}/quorin" "${work}/hello.qr" RESULT_VARIABLE s2 OUTPUT_VARIABLE out)
  execute_process(COMMAND "${bin}/quorin-dis" "${work}/hello.qr" RESULT_VARIABLE s3 OUTPUT_VARIABLE listing)
  execute_process(COMMAND "${bin}/quorin-debug" --batch "${work}/hello.qr" RESULT_VARIABLE s4
                  OUTPUT_VARIABLE debugged ERROR_VARIABLE debugErr)
  if(NOT s1 EQUAL 0 OR NOT s2 EQUAL 0 OR NOT s3 EQUAL 0 OR NOT out STREQUAL "Hello, world!\n"
     OR NOT listing MATCHES "^ 0: Push 72\n" OR NOT s4 EQUAL 0 OR NOT debugged STREQUAL out
     OR NOT debugErr STREQUAL "")
    fail("the installed programs do not run the installed example: ${s1} ${s2} ${s3} ${s4} ${out}")
  endif()

else()
  fail("unknown check ${CHECK}")
endif()
