# The interpreter for wasm32 (an emscripten build; web/build configures it).
# The same `quorin` target, linked twice:
#   quorin-node.js + .wasm   run under node as `quorin PROGRAM` (the launcher
#                            web/node/quorin.cjs, copied beside it), a module
#                            factory too (`require(...)(Module)`):
#                            the process's own files and standard streams
#                            (NODERAWFS); the end-to-end suite runs it.
#   quorin.js + quorin.wasm  for a page or a worker: a module factory,
#                            `createQuorin(Module)`, with callMain and FS;
#                            its standard streams are Module's (print, stdin,
#                            or FS.init), and Module.wasmMemory may bring a
#                            memory of its own, with a lower maximum.
# Both grow their memory up to QUORIN_WASM_MAX_MEMORY; past it an allocation
# fails and the run ends with quorin's out-of-memory failure. The stack is
# the run's own (kRunStackSize in base/run_stack.hpp), placed first so that
# running past it traps instead of writing over data.
set(QUORIN_WASM_MAX_MEMORY "2GB" CACHE STRING "The wasm module's largest memory")
set(QUORIN_WASM_COMMON
    -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=${QUORIN_WASM_MAX_MEMORY} -sINITIAL_MEMORY=16MB
    -sTOTAL_STACK=8MB -Wl,--stack-first -sEXIT_RUNTIME=1)
target_link_options(quorin PRIVATE ${QUORIN_WASM_COMMON}
    -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sIMPORTED_MEMORY=1
    -sMODULARIZE=1 -sEXPORT_NAME=createQuorin "-sEXPORTED_RUNTIME_METHODS=['FS']")
set_target_properties(quorin PROPERTIES OUTPUT_NAME quorin-node SUFFIX .js)
# `quorin` beside it: the command line, the module in a worker, the interrupt.
configure_file(web/node/quorin.cjs ${CMAKE_BINARY_DIR}/quorin COPYONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_executable(quorin_web driver/main.cpp)
target_link_libraries(quorin_web PRIVATE quorin_driver)
target_link_options(quorin_web PRIVATE ${QUORIN_WASM_COMMON}
    -sENVIRONMENT=web,worker -sMODULARIZE=1 -sEXPORT_NAME=createQuorin -sINVOKE_RUN=0
    -sFORCE_FILESYSTEM=1 "-sEXPORTED_RUNTIME_METHODS=['callMain','FS']" -sIMPORTED_MEMORY=1)
set_target_properties(quorin_web PROPERTIES OUTPUT_NAME quorin SUFFIX .js)
