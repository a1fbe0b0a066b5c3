# Read by ctest once the discovered cases are listed: the cases that take longest get their rough
# seconds under the sanitizers as COST, so `ctest -j` starts them first and the short ones fill the
# other cores beside them. A build tree that has run its tests orders them by the times it measured
# instead; this is for a fresh one, such as CI's. PATTERN SECONDS, the first pattern that matches.
set(long_cases
  "^SceneEngines\\..*credits_zoomer_translator" 60
  "^WholeShow\\.BothEngines" 25
  "^FrameScaler\\.PlanesFollowTheModel" 20
  "^Engines/CpuEngines\\..*translator" 15
  "^Commands/CpuOption\\.BothEnginesWriteTheSameFiles/mod" 15
  "^Containers/Record\\." 10
  "^WholeShow\\." 10
  "^FullDisk\\." 8
  "^RecordSound\\." 8
  "^EngineAgreement\\." 5)

foreach(list IN LISTS tumka_test_lists)
  foreach(case IN LISTS ${list})
    set(patterns ${long_cases})
    while(patterns)
      list(POP_FRONT patterns pattern seconds)
      if(case MATCHES "${pattern}")
        set_tests_properties("${case}" PROPERTIES COST ${seconds})
        break()
      endif()
    endwhile()
  endforeach()
endforeach()
