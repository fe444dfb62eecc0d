# The page (build/web): our index.html and its script beside emcc's zelvint.js, zelvint.wasm and
# zelvint.data (the packed resources: the tree's resources/ as /resources, the desktop build's
# generated sheets and sounds as /generated, the picture cache and fonts packed for the page as
# /page).
set(ZELVINT_WEB_OUT "${zelvint_SOURCE_DIR}/build/web" CACHE PATH "Where the page is written")
set(ZELVINT_WEB_GENERATED "" CACHE PATH "A desktop build's generated resources (sheets, sounds)")
set(ZELVINT_WEB_PACKED "" CACHE PATH "The picture cache and fonts packed for the page")
foreach(dir ZELVINT_WEB_GENERATED ZELVINT_WEB_PACKED)
  if(NOT IS_DIRECTORY "${${dir}}")
    message(FATAL_ERROR "${dir} must name a folder (make web sets it)")
  endif()
endforeach()
set(page_js "${CMAKE_CURRENT_SOURCE_DIR}/web/library_zelvint.js")
target_link_options(zelvint PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=128MB -sFORCE_FILESYSTEM=1 -sLZ4=1 -lidbfs.js
    "-sEXPORTED_FUNCTIONS=_main,_zelvint_report,_zelvint_storage_failed"
    "-sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ccall,UTF8ToString,addRunDependency,removeRunDependency"
    "SHELL:--js-library ${page_js}"
    "SHELL:--preload-file ${zelvint_SOURCE_DIR}/resources@/resources"
    "SHELL:--preload-file ${ZELVINT_WEB_GENERATED}@/generated"
    # The desktop's packed pictures (tools/art) need zstd, which the page leaves out: its pictures
    # are the picture cache in /page.
    "SHELL:--exclude-file ${ZELVINT_WEB_GENERATED}/Rasters"
    "SHELL:--preload-file ${ZELVINT_WEB_PACKED}@/page")
set_target_properties(zelvint PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ZELVINT_WEB_OUT}" SUFFIX ".js"
    LINK_DEPENDS "${page_js}")
foreach(f index.html page.js page.css)
  configure_file("${CMAKE_CURRENT_SOURCE_DIR}/web/${f}" "${ZELVINT_WEB_OUT}/${f}" COPYONLY)
endforeach()

# The floor page of the web figures (bench/floor/web_floor_page.cpp): SDL2 and SDL_ttf alone, built
# the same way, with one shipped font; written to build/web/floor/.
add_executable(zelvint_web_floor "${zelvint_SOURCE_DIR}/bench/floor/web_floor_page.cpp")
target_compile_options(zelvint_web_floor PRIVATE ${ZELVINT_WARNINGS})
target_link_libraries(zelvint_web_floor PRIVATE PkgConfig::SDL2 PkgConfig::SDL2_TTF)
target_link_options(zelvint_web_floor PRIVATE -sALLOW_MEMORY_GROWTH=1
    --preload-file "${zelvint_SOURCE_DIR}/resources/Fonts/KleeOne-Regular-Subset.ttf@/Fonts/KleeOne-Regular-Subset.ttf")
set_target_properties(zelvint_web_floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${ZELVINT_WEB_OUT}/floor"
    OUTPUT_NAME floor SUFFIX ".js")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/web/floor.html" "${ZELVINT_WEB_OUT}/floor/index.html" COPYONLY)
