# The INI store and the launch settings: natively with
# sanitizers, and as one Windows binary under Wine (real files in the prefix).
varnock_add_test(settings_tests
  SOURCES ini_document_test.cpp ini_index_test.cpp ini_roundtrip_test.cpp
    launch_settings_test.cpp
  LIBS varnock_settings)

# The INI store's cost at 10,000 and 100,000 keys.
varnock_add_benchmark(ini_bench bench/ini_bench.cpp varnock_settings)
