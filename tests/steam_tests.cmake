# Steam configuration rewriting: the line transform and the file step.
if(TARGET varnock_rewriter)
  varnock_add_test(config_rewriter_tests
    SOURCES config_rewriter_test.cpp config_rewriter_file_test.cpp
    LIBS varnock_rewriter)
endif()
