# cmake -DSOURCE=<guide folder> -DTEMPLATE=<page.html.in> -DOUT=<folder>
#       -DPERL=<perl> -DTOPICS=<topics.pl> -P make_pages.cmake
# Each page of the guide is written once, from its <h1> on; this puts in the
# topics it names (a line <!--#topic NAME-->, from ../topics/NAME.md), puts
# the page in the page frame (its title taken from the <h1>) and copies the
# rest of the guide (contents, index, project, style) beside the pages.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(READ ${TEMPLATE} frame)
file(GLOB pages ${SOURCE}/*.html)
foreach(page ${pages})
  file(READ ${page} BODY)
  string(REGEX MATCH "<h1>([^<]*)</h1>" heading "${BODY}")
  if(NOT heading)
    message(FATAL_ERROR "${page} has no <h1>")
  endif()
  set(TITLE "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "<!--#topic [a-z-]+-->" topics "${BODY}")
  foreach(topic ${topics})
    string(REGEX REPLACE "<!--#topic ([a-z-]+)-->" "\\1" name "${topic}")
    execute_process(COMMAND ${PERL} ${TOPICS} html ${SOURCE}/../topics/${name}.md
      OUTPUT_VARIABLE html RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${page}: no topic ${name}")
    endif()
    string(REPLACE "${topic}" "${html}" BODY "${BODY}")
  endforeach()
  string(STRIP "${BODY}" BODY)
  string(CONFIGURE "${frame}" text @ONLY)
  get_filename_component(name ${page} NAME)
  file(WRITE ${OUT}/${name} "${text}")
endforeach()
file(GLOB rest ${SOURCE}/*.css ${SOURCE}/*.hhc ${SOURCE}/*.hhk ${SOURCE}/*.hhp)
file(COPY ${rest} DESTINATION ${OUT})
