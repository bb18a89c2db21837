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
