# Installation and the Debian package.
#
# The program finds its data beside its executable (it copies data/, loc/ and
# the language modules into the device folder), and its libraries through
# RPATH $ORIGIN, so everything of the program lives in one private folder,
# <prefix>/lib/zafora; <prefix>/bin holds links to the two programs. The
# desktop entry, the icon and the man pages go where desktops and man look.
include(GNUInstallDirs)

set(ZAFORA_INSTALL_DIR lib/zafora)
set(bin ${CMAKE_BINARY_DIR}/bin)

set_target_properties(zafora zafora-cli Arkstore Crypt PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS zafora zafora-cli RUNTIME DESTINATION ${ZAFORA_INSTALL_DIR})
install(TARGETS Arkstore Crypt LIBRARY DESTINATION ${ZAFORA_INSTALL_DIR})
install(DIRECTORY ${bin}/data ${bin}/loc DESTINATION ${ZAFORA_INSTALL_DIR})
foreach(lang 0407 040c 0c0a 0419)
  install(FILES ${bin}/loc_zf.${lang} DESTINATION ${ZAFORA_INSTALL_DIR})
endforeach()
foreach(program zafora zafora-cli)
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK ../${ZAFORA_INSTALL_DIR}/${program} \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ../${ZAFORA_INSTALL_DIR}/${program}\")")
endforeach()

# Shell completions for zafora-cli, where bash-completion and Debian's zsh look.
set(completion ${PROJECT_SOURCE_DIR}/cli/completion)
install(FILES ${completion}/zafora-cli.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zafora-cli)
install(FILES ${completion}/_zafora-cli DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

set(desktop ${PROJECT_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop}/zafora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/zafora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# Pictures for desktops that do not read SVG icons.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icons)
foreach(size 48 128)
  set(png ${CMAKE_BINARY_DIR}/desktop/${size}/zafora.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop/${size}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} ${desktop}/zafora.svg -o ${png}
    DEPENDS ${desktop}/zafora.svg VERBATIM)
  list(APPEND icons ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Man pages, compressed as Debian wants them.
set(manuals)
foreach(page zafora zafora-cli)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 VERBATIM)
  list(APPEND manuals ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(zafora_install_files ALL DEPENDS ${icons} ${manuals})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zafora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Zafora developers <zafora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal safe for passwords, PINs and card numbers")
set(CPACK_PACKAGE_DESCRIPTION "Zafora keeps folders of cards (passwords, PINs, card numbers, notes) \
in one database enciphered under a master password, with its own small screens. \
zafora-cli imports from KeePassXC and Bitwarden, exports, checks and backs up.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package carries no debugging symbols (the build keeps them).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries are found beside it, not in another package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${bin})
# fontconfig finds the system face by name; it is no linked library.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
