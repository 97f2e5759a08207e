# sorvel_embed_front_end(TARGET DIR NAME [DEPENDS...]): generates the table of DIR as the
# function `const sorvel::appconfig::FrontEndAssets& NAME()` and compiles it into the static
# library TARGET. Regenerated whenever a file of DIR changes, or one of DEPENDS (for a DIR
# that is itself written by the build: then only DEPENDS are watched).
function(sorvel_embed_front_end target dir name)
  if(ARGN)
    set(inputs ${ARGN})
  else()
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${dir}/*)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  add_custom_command(
    OUTPUT ${out}/${name}.cpp ${out}/${name}.bin
    COMMAND sorvel_asset_pack --input ${dir} --output ${out}/${name}.cpp --blob ${out}/${name}.bin --name ${name}
    DEPENDS sorvel_asset_pack ${inputs}
    COMMENT "Packing the front end ${dir}"
    VERBATIM)
  add_library(${target} STATIC ${out}/${name}.cpp)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  # The object embeds the blob with .incbin; rebuild it when the blob changes.
  set_source_files_properties(${out}/${name}.cpp PROPERTIES OBJECT_DEPENDS ${out}/${name}.bin)
endfunction()
