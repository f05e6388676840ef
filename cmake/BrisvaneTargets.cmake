# Helpers that let each folder add its sources without editing a shared list.

# Sources of a folder (recursive), without its ui/ subfolder.
function(brisvane_headless_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  list(FILTER srcs EXCLUDE REGEX "/ui/")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(brisvane_ui_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/ui/*.cpp" "${dir}/ui/*.h")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# The windows of a feature folder (its ui/ subfolder) as a library of their
# own: over the folder's headless library and the windows of the folders
# below it, named after `ARGN`. The precompiled window headers are compiled
# once, for the lowest of them (brisvane_core_ui), and reused by the others.
function(brisvane_ui_library name dir)
  brisvane_ui_sources(srcs "${dir}")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/station)
  target_link_libraries(${name} PUBLIC ${ARGN} Qt6::Widgets Qt6::PrintSupport QCustomPlot::Qt6)
  if(name STREQUAL "brisvane_core_ui")
    target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/station/precompiled_window.h)
  else()
    target_precompile_headers(${name} REUSE_FROM brisvane_core_ui)
  endif()
endfunction()

# QCustomPlot: Debian ships a Qt 6 build whose CMake config points at the Qt 5
# build, so the library is looked up by name.
function(brisvane_find_qcustomplot)
  find_library(QCUSTOMPLOT_QT6_LIBRARY NAMES QCustomPlotQt6 qcustomplot-qt6 REQUIRED)
  find_path(QCUSTOMPLOT_INCLUDE_DIR qcustomplot.h REQUIRED)
  if(NOT TARGET QCustomPlot::Qt6)
    add_library(QCustomPlot::Qt6 UNKNOWN IMPORTED GLOBAL)
    set_target_properties(QCustomPlot::Qt6 PROPERTIES
      IMPORTED_LOCATION "${QCUSTOMPLOT_QT6_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${QCUSTOMPLOT_INCLUDE_DIR}"
      INTERFACE_COMPILE_DEFINITIONS QCUSTOMPLOT_USE_LIBRARY
      INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
  endif()
endfunction()
