# Install rules and the Debian package. `cmake --install` puts the program in BINDIR, its modules in
# LIBDIR/dental-clinic, its scenes and assets in DATADIR/dental-clinic (the program finds both from where
# it is installed), and the desktop entry, icons, metainfo and manual page where the desktop looks for
# them. `cpack -G DEB` in the build folder makes the package.

install(TARGETS dental-clinic RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The program's modules (the drawing stack, the uploader's HTTP), in its private library folder, where it
# looks for them (app/modules/modules.h).
install(TARGETS dental-clinic-drawing dental-clinic-upload LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/dental-clinic)
install(DIRECTORY scenes DESTINATION ${CMAKE_INSTALL_DATADIR}/dental-clinic)
install(DIRECTORY assets DESTINATION ${CMAKE_INSTALL_DATADIR}/dental-clinic PATTERN README.md EXCLUDE)

install(FILES packaging/dental-clinic.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/org.example.DentalClinic.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES assets/icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME dental-clinic.svg)

# The PNG icons at the usual sizes, drawn from the same SVG as the window's icon.
find_program(DENTAL_RSVG rsvg-convert REQUIRED)
set(icon_pngs)
foreach(size 16 24 32 48 64 128 256 512)
  set(png ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}/dental-clinic.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/icons/${size}
                     COMMAND ${DENTAL_RSVG} -w ${size} -h ${size} -o ${png} ${CMAKE_SOURCE_DIR}/assets/icon.svg
                     DEPENDS ${CMAKE_SOURCE_DIR}/assets/icon.svg VERBATIM)
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# The manual page, compressed as Debian keeps them.
set(man_gz ${CMAKE_CURRENT_BINARY_DIR}/dental-clinic.6.gz)
add_custom_command(OUTPUT ${man_gz}
                   COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/dental-clinic.6 > ${man_gz}
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/dental-clinic.6)
install(FILES ${man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
add_custom_target(desktop_files ALL DEPENDS ${icon_pngs} ${man_gz})

set(CPACK_PACKAGE_NAME dental-clinic)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Example Kids Games")
set(CPACK_PACKAGE_CONTACT "Example Kids Games <games@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "children's dental-clinic game")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "children's dental-clinic game\n"
       "A game for children from three to seven years old: a penguin, a panda, a piggy and a squirrel\n"
       "come to the clinic with dirty teeth, and the child cleans, brushes and polishes them. Nothing\n"
       "needs reading. A grown-up gate stands in front of every web address and, if a parent asks, of\n"
       "quitting.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the libraries' packages, from what the program links
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")  # the captions' font, read at run time
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")       # opens the web addresses behind the gate
if(DENTAL_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${DENTAL_DEB_ARCHITECTURE})  # set by the cross toolchain
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
include(CPack)
