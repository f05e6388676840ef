# The project's warnings, in one interface target that every target of the
# project links (brisvane_apply_warnings does that after all folders are
# added, so a new target gets them without a line of its own).
add_library(brisvane_warnings INTERFACE)
target_compile_options(brisvane_warnings INTERFACE -Wall -Wextra -Wshadow)
if(BRISVANE_WERROR)
  target_compile_options(brisvane_warnings INTERFACE -Werror)
endif()

function(brisvane_apply_warnings dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${t} PRIVATE brisvane_warnings)
    endif()
  endforeach()
  get_property(sub_dirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(d ${sub_dirs})
    brisvane_apply_warnings("${d}")
  endforeach()
endfunction()
