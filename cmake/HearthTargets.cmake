# Compile options shared by every target of ours.
add_library(hearth_options INTERFACE)
target_compile_options(hearth_options INTERFACE -Wall -Wextra)
target_compile_definitions(hearth_options INTERFACE GLM_FORCE_SILENT_WARNINGS)

# Glob helper: every .cpp under the given folders (re-globbed when files are added).
function(hearth_glob_sources out)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
