# Copies the host's files (pages, images) beside the executables, where the module looks for them
# (QCoreApplication::applicationDirPath()). Re-copied whenever a file changes.
function(guidance_copy_host_assets target source_dir)
    file(GLOB_RECURSE assets CONFIGURE_DEPENDS "${source_dir}/*")
    set(outputs)
    foreach(asset ${assets})
        file(RELATIVE_PATH rel ${source_dir} ${asset})
        set(out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${rel})
        add_custom_command(OUTPUT ${out}
            COMMAND ${CMAKE_COMMAND} -E copy_if_different ${asset} ${out}
            DEPENDS ${asset}
            COMMENT "" VERBATIM)
        list(APPEND outputs ${out})
    endforeach()
    add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
