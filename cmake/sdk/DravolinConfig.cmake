# Dravolin's CMake package in the SDK archive, for both bitnesses:
# find_package(Dravolin CONFIG REQUIRED) gives Dravolin::Dravolin (the DLL of
# the consuming build's bitness, its import library in the consuming
# toolchain's format, and the headers), and Dravolin::dravolinctl and
# Dravolin::NorvikMng as imported programs.
get_filename_component(_dravolin_root "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_dravolin_arch x64)
else()
  set(_dravolin_arch x86)
endif()
# Microsoft's toolchain family (MSVC, clang-cl) links Dravolin.lib; GNU
# toolchains (mingw gcc, clang for *-w64-windows-gnu) libDravolin.dll.a.
if(MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC")
  set(_dravolin_implib Dravolin.lib)
else()
  set(_dravolin_implib libDravolin.dll.a)
endif()

if(NOT TARGET Dravolin::Dravolin)
  add_library(Dravolin::Dravolin SHARED IMPORTED)
  set_target_properties(Dravolin::Dravolin PROPERTIES
    IMPORTED_LOCATION "${_dravolin_root}/bin/${_dravolin_arch}/Dravolin.dll"
    IMPORTED_IMPLIB "${_dravolin_root}/lib/${_dravolin_arch}/${_dravolin_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_dravolin_root}/include")
  foreach(_dravolin_tool dravolinctl NorvikMng)
    add_executable(Dravolin::${_dravolin_tool} IMPORTED)
    set_target_properties(Dravolin::${_dravolin_tool} PROPERTIES
      IMPORTED_LOCATION "${_dravolin_root}/bin/${_dravolin_arch}/${_dravolin_tool}.exe")
  endforeach()
endif()
foreach(_dravolin_file "${_dravolin_root}/bin/${_dravolin_arch}/Dravolin.dll"
                       "${_dravolin_root}/lib/${_dravolin_arch}/${_dravolin_implib}")
  if(NOT EXISTS "${_dravolin_file}")
    set(Dravolin_FOUND FALSE)
    set(Dravolin_NOT_FOUND_MESSAGE "the SDK lacks ${_dravolin_file}")
  endif()
endforeach()
unset(_dravolin_root)
unset(_dravolin_arch)
unset(_dravolin_implib)
unset(_dravolin_tool)
unset(_dravolin_file)
