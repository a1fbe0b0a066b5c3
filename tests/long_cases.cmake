# Read by ctest once the discovered cases are listed: the cases that take longest get their rough
# seconds under the sanitizers as COST, so `ctest -j` starts them first and the short ones fill the
# other cores beside them. A build tree that has run its tests orders them by the times it measured
# instead; this is for a fresh one, such as CI's. PATTERN SECONDS, the first pattern that matches.
set(long_cases
  "^SceneEngines\\..*credits_zoomer_translator" 75
  "^WholeShow\\.BothEngines" 40
  "^Engines/CpuDifferential\\." 25
  "^FrameScaler\\.PlanesFollowTheModel" 25
  "^WholeShow\\." 20
  "^Containers/Record\\." 10
  "^Commands/CpuOption\\.BothEnginesWriteTheSameFiles" 10
  "^EngineAgreement\\." 6
  "^Engines/CpuEngines\\." 6
  "^FullDisk\\." 6
  "^RecordSound\\." 6)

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
