# Runs a Lua script in headless Neovim and checks what it wrote: the
# session with quorin-lsp (nvim_session.lua, on a copy of fault.qasm,
# compared with nvim_expected.txt) or the syntax table (vim_syntax.lua,
# which says itself whether it passed).
#   cmake -DNVIM=... -DSCRIPT=... [-DLSP=... -DEXPECTED=...] -DSOURCE_DIR=... -DWORK_DIR=... -P nvim_test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${SOURCE_DIR}/tests/editors/fault.qasm DESTINATION ${WORK_DIR})
set(ENV{QUORIN_RUNTIME} ${SOURCE_DIR}/editors/vim)
set(ENV{QUORIN_LSP} "${LSP}")
set(ENV{QUORIN_FILE} ${WORK_DIR}/fault.qasm)
set(ENV{QUORIN_RESULT} ${WORK_DIR}/result.txt)
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
set(ENV{XDG_STATE_HOME} ${WORK_DIR}/state)
execute_process(COMMAND ${NVIM} --headless -u NONE -i NONE -n -c "luafile ${SOURCE_DIR}/tests/editors/${SCRIPT}"
                RESULT_VARIABLE status TIMEOUT 60 OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT EXISTS ${WORK_DIR}/result.txt)
  message(FATAL_ERROR "Neovim wrote no result (status ${status}):\n${out}\n${err}")
endif()
file(READ ${WORK_DIR}/result.txt got)
message("${got}")
set(want "${got}")
if(EXPECTED)
  file(READ ${SOURCE_DIR}/tests/editors/${EXPECTED} want)
endif()
if(NOT status EQUAL 0 OR NOT got STREQUAL want)
  message(FATAL_ERROR "${SCRIPT} in Neovim (status ${status}) got:\n${got}\ninstead of:\n${want}\n${err}")
endif()
