# varnel_help_pages(TARGET FOLDER): copies the HTML help pages of FOLDER into the folder "help"
# beside the program TARGET (defined in the calling folder), where the program looks for them. A
# changed page is copied again at the next build.
function(varnel_help_pages target folder)
  file(GLOB pages CONFIGURE_DEPENDS "${folder}/*.html")
  set(copies)
  foreach(page IN LISTS pages)
    get_filename_component(name "${page}" NAME)
    set(copy "${CMAKE_CURRENT_BINARY_DIR}/help/${name}")
    add_custom_command(OUTPUT "${copy}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${page}" "${copy}"
      DEPENDS "${page}" VERBATIM)
    list(APPEND copies "${copy}")
  endforeach()
  add_custom_target(${target}-help DEPENDS ${copies})
  add_dependencies(${target} ${target}-help)
endfunction()
