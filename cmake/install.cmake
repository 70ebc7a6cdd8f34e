# The SDK: the DLL, both import libraries, the headers, the tools and a
# CMake package that gives Dravolin::Dravolin to find_package(Dravolin CONFIG).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS Dravolin EXPORT DravolinTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_BINARY_DIR}/Dravolin.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS dravolinctl NorvikMng RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES include/dravolin/dravolin.h include/dravolin/language.h include/dravolin/layout.h include/dravolin/names.h
              include/dravolin/results.h ${PROJECT_BINARY_DIR}/include/dravolin/version.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dravolin)
install(EXPORT DravolinTargets NAMESPACE Dravolin:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Dravolin)
configure_package_config_file(cmake/DravolinConfig.cmake.in ${PROJECT_BINARY_DIR}/DravolinConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Dravolin)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/DravolinConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/DravolinConfig.cmake ${PROJECT_BINARY_DIR}/DravolinConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Dravolin)
