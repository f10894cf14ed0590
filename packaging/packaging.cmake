# Debian package (cmake --build build --target package):
#   /opt/lmq472x-toolbox       one-folder installation: tool, downloader,
#                              res/file, res/image and the installation marker
#   /usr/bin                   launcher, command-line programs, simulators
#   desktop entry, hicolor icons, udev rule, copyright and changelog,
#   manual pages and bash completions of the /usr/bin programs
set(LMQ_OPT /opt/lmq472x-toolbox)
set(LMQ_PKG_DIR ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS LMQ472xToolBox RUNTIME DESTINATION ${LMQ_OPT})
install(FILES ${LMQ_PKG_DIR}/LMQ472xToolBox.install DESTINATION ${LMQ_OPT})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/res/file ${PROJECT_SOURCE_DIR}/res/image DESTINATION ${LMQ_OPT}/res
        PATTERN "src" EXCLUDE PATTERN "README.md" EXCLUDE)
# The user guides and demo archives that the build makes.
if(LMQ_DELIVERED_DIR)
  install(DIRECTORY ${LMQ_DELIVERED_DIR}/ DESTINATION ${LMQ_OPT}/res/file
          FILES_MATCHING PATTERN "*.pdf" PATTERN "*.zip")
endif()
if(TARGET LMQ472xDfu)
  install(TARGETS LMQ472xDfu RUNTIME DESTINATION ${LMQ_OPT}/res/file)
  # On PATH as lmq472x-dfu (--list, --help from a shell): a link to the copy
  # the tool's export packs, so there is one downloader in the installation.
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
  file(CREATE_LINK ${LMQ_OPT}/res/file/LMQ472xDfu ${PROJECT_BINARY_DIR}/packaging/lmq472x-dfu SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/lmq472x-dfu DESTINATION bin)
endif()
# Programs for the command line and the no-hardware demo, where they exist.
foreach(program lmq-pinout-pack lmq-rf lmq-rssi lmq-demo-boards
        lmq-sim-rf-board lmq-sim-rssi-board lmq-sim-dfu-device)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
# The pinout export finds the built-in pin library and the icons beside its
# real path, so it lives with the tool and /usr/bin holds a link to it.
if(TARGET lmq-pinout-export)
  install(TARGETS lmq-pinout-export RUNTIME DESTINATION ${LMQ_OPT})
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
  file(CREATE_LINK ${LMQ_OPT}/lmq-pinout-export ${PROJECT_BINARY_DIR}/packaging/lmq-pinout-export SYMBOLIC)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/lmq-pinout-export DESTINATION bin)
endif()
install(PROGRAMS ${LMQ_PKG_DIR}/lmq472x-toolbox.sh DESTINATION bin RENAME lmq472x-toolbox)
install(FILES ${LMQ_PKG_DIR}/lmq472x-toolbox.desktop DESTINATION share/applications)
install(FILES ${LMQ_PKG_DIR}/70-lmq472x-toolbox.rules DESTINATION lib/udev/rules.d)
install(FILES ${LMQ_PKG_DIR}/copyright DESTINATION share/doc/lmq472x-toolbox)
install(FILES ${LMQ_PKG_DIR}/lintian-overrides DESTINATION share/lintian/overrides RENAME lmq472x-toolbox)
foreach(program lmq-rf lmq-rssi lmq-pinout-export lmq-pinout-pack lmq472x-dfu)
  install(FILES ${LMQ_PKG_DIR}/completions/${program} DESTINATION share/bash-completion/completions)
endforeach()
include(${LMQ_PKG_DIR}/man/man.cmake)

# Icons from the logo's SVG source; the changelog compressed as Debian wants.
set(LMQ_ICON_SVG ${PROJECT_SOURCE_DIR}/res/image/src/logo.svg)
set(LMQ_ICON_OUT ${PROJECT_BINARY_DIR}/packaging)
set(LMQ_ICON_PNGS)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${LMQ_ICON_OUT}/icons/${size}/lmq472x-toolbox.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LMQ_ICON_OUT}/icons/${size}
    COMMAND render_png ${LMQ_ICON_SVG} ${size} ${png}
    DEPENDS render_png ${LMQ_ICON_SVG} VERBATIM)
  list(APPEND LMQ_ICON_PNGS ${png})
  install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_command(OUTPUT ${LMQ_ICON_OUT}/changelog.gz
  COMMAND gzip -9n -c ${LMQ_PKG_DIR}/changelog > ${LMQ_ICON_OUT}/changelog.gz
  DEPENDS ${LMQ_PKG_DIR}/changelog VERBATIM)
add_custom_target(package_files ALL DEPENDS ${LMQ_ICON_PNGS} ${LMQ_ICON_OUT}/changelog.gz)
install(FILES ${LMQ_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps RENAME lmq472x-toolbox.svg)
install(FILES ${LMQ_ICON_OUT}/changelog.gz DESTINATION share/doc/lmq472x-toolbox)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_NAME lmq472x-toolbox)
set(CPACK_PACKAGE_VENDOR LUMIQOR)
set(CPACK_PACKAGE_CONTACT "LUMIQOR Tools <tools@lumiqor.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tool box for boards with LMQ472x Bluetooth LE chips")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "RF test over serial or USB HID, live RSSI collection, pinout configuration\nwith device-tree overlay and PDF report, and firmware download, plus\nsimulated boards for trying it without hardware.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME lmq472x-toolbox_${PROJECT_VERSION}_amd64.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${LMQ_PKG_DIR}/postinst ${LMQ_PKG_DIR}/postrm)
include(CPack)
