# ov_warnings: the warnings every target of the project is built with.
# OV_WERROR makes them errors.
option(OV_WERROR "Treat compiler warnings as errors" OFF)
if(NOT TARGET ov_warnings)
  add_library(ov_warnings INTERFACE)
  target_compile_options(ov_warnings INTERFACE -Wall -Wextra -Wshadow -Wconversion -Wpedantic
                         $<$<BOOL:${OV_WERROR}>:-Werror>)
endif()

# ov_warn_all_targets(DIR): every library and program defined in DIR and the
# folders below it links ov_warnings, so that no target is built without them.
function(ov_warn_all_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_link_libraries(${target} PRIVATE ov_warnings)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    ov_warn_all_targets(${subdir})
  endforeach()
endfunction()
