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
    # The question pages render formulas with KaTeX from Debian's libjs-katex (scripts/packages.txt),
    # copied beside them so that they work offline.
    if(EXISTS ${source_dir}/html_views)
        set(katex_dir /usr/share/javascript/katex)
        if(NOT EXISTS ${katex_dir}/katex.min.js)
            message(FATAL_ERROR "KaTeX is missing: run scripts/setup (package libjs-katex)")
        endif()
        file(GLOB katex_fonts ${katex_dir}/fonts/*.woff2)
        foreach(asset ${katex_dir}/katex.min.js ${katex_dir}/katex.min.css
                ${katex_dir}/contrib/auto-render.js ${katex_fonts})
            file(RELATIVE_PATH rel ${katex_dir} ${asset})
            set(out ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/html_views/katex/${rel})
            add_custom_command(OUTPUT ${out}
                COMMAND ${CMAKE_COMMAND} -E copy_if_different ${asset} ${out}
                DEPENDS ${asset}
                COMMENT "" VERBATIM)
            list(APPEND outputs ${out})
        endforeach()
    endif()
    add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()
