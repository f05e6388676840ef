# Refuses an include from a lower station folder into a higher one. Each
# feature folder builds two libraries, its headless one and its windows
# (ui/), and each links only downward:
#   headless: core < parameters < exports
#   windows:  core/ui < parameters/ui < exports/ui < app
# A headless file includes no window and nothing of app/; the windows of a
# folder include the headless files and the windows of their own folder and
# the folders below it; only app/ (the window shell and main()) includes
# from every folder.
# In: STATION_DIR.
set(ranks core parameters exports)
set(failures "")
foreach(folder IN LISTS ranks)
  list(FIND ranks ${folder} own_rank)
  file(GLOB_RECURSE files "${STATION_DIR}/${folder}/*.h" "${STATION_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    set(own_ui FALSE)
    if(file MATCHES "/ui/")
      set(own_ui TRUE)
    endif()
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"(core|parameters|exports|app)/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE ".*\"((core|parameters|exports|app)/[^\"]*)\".*" "\\1" header "${line}")
      string(REGEX REPLACE "/.*" "" target_folder "${header}")
      set(refused FALSE)
      if(target_folder STREQUAL "app")
        set(refused TRUE)
      else()
        list(FIND ranks ${target_folder} target_rank)
        if(target_rank GREATER own_rank)
          set(refused TRUE)
        elseif(NOT own_ui AND header MATCHES "^[a-z]+/ui/")
          set(refused TRUE)
        endif()
      endif()
      if(refused)
        file(RELATIVE_PATH shown "${STATION_DIR}" "${file}")
        string(APPEND failures "  ${shown} includes ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "A station folder includes a higher one (core < parameters < exports, "
                      "core/ui < parameters/ui < exports/ui < app; windows only from ui/ and app/):\n${failures}")
endif()
