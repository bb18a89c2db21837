# With KREL_SANITIZE every target is built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the first report ends the program.
if(KREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# With KREL_BUILD_FUZZERS every target carries libFuzzer's coverage
# instrumentation, so the fuzzer sees the paths taken inside the core; only
# the fuzz targets themselves link libFuzzer's main.
if(KREL_BUILD_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_link_options(-fsanitize=fuzzer-no-link)
endif()

# krel_without_fuzz_coverage(target): no coverage instrumentation in the
# target's own code. The models, the harnesses and the in-memory files say
# nothing about the core's paths; their counters would only blur the
# fuzzer's picture and cost time on every execution.
function(krel_without_fuzz_coverage target)
  if(KREL_BUILD_FUZZERS)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()
