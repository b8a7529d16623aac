# The Debian package: `cmake --build build --target package` (cpack in the
# build directory) writes quorin_VERSION_ARCH.deb there, holding what every
# install() rule of the project installs, under /usr; nothing here needs to
# know which. Manual pages and the changelog are compressed on the way in
# (compress_docs.cmake).
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${CMAKE_BINARY_DIR}/package/changelog @ONLY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_BINARY_DIR}/package/changelog
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "quorin developers <dev@quorin.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interpreter for a stack language written in blanks")
# The long description: CPack writes the summary as its synopsis, then each
# line indented by one space (an empty line as " .").
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quorin runs programs of a small stack-machine language whose source
text has three significant characters: space, tab and line feed; every
other byte is a comment. Integers are of unbounded size (GMP), and hot
loops are compiled to machine code on x86-64.

The package holds quorin, the assembler quorin-asm, the disassembler
quorin-dis, the debugger quorin-debug and the other companions, their
manual pages and example programs.")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_docs.cmake)
# The libraries' packages from the programs themselves where dpkg-shlibdeps
# is there (dpkg-dev); the same, written out, where it is not.
find_program(QUORIN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORIN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libgmp10, libstdc++6")
  if(LIBEDIT_LIBRARY)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libedit2")
  endif()
endif()
include(CPack)
