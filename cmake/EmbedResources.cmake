# Compiles every file under a folder into a static library as byte arrays, looked up by the
# file's name without extension (res/PreloadView.json -> "PreloadView"). Extra files given as
# NAME=PATH pairs after the folder (the default fonts) are added under NAME; they are large
# binaries, so the generated source pulls them in with the assembler's .incbin instead of
# spelling their bytes out. Every resource is followed by one NUL byte (texts read as C strings).
function(hearth_embed_resources target dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${dir}/*)
  set(extra_paths)
  foreach(pair ${ARGN})
    string(REGEX REPLACE "^[^=]*=" "" path "${pair}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "built-in resource ${pair}: the file is missing (run scripts/install-deps)")
    endif()
    list(APPEND extra_paths "${path}")
  endforeach()
  set(out ${CMAKE_BINARY_DIR}/generated/BuiltinResourceData.cpp)
  string(REPLACE ";" "|" extra "${ARGN}")
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DRES_DIR=${dir} -DOUT=${out} "-DEXTRA=${extra}" -P ${CMAKE_SOURCE_DIR}/cmake/GenerateResources.cmake
    DEPENDS ${files} ${extra_paths} ${CMAKE_SOURCE_DIR}/cmake/GenerateResources.cmake
    COMMENT "Embedding built-in resources"
    VERBATIM)
  add_library(${target} STATIC ${out})
  # The .incbin'd files are read by the assembler: a changed file rebuilds the object.
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS "${extra_paths}")
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()
