// A library for SanitizedProgram_test to load and unload.
extern "C" int kvrSanitizerProbe() { return 42; }
