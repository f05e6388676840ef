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
