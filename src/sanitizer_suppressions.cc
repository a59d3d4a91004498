// Built into the program under AddressSanitizer only: fontconfig, which cairo asks for the
// catalogues' font, keeps its configuration and caches until the process ends and never frees
// them, which LeakSanitizer would report as a leak of every run that writes a PDF catalogue.

extern "C" const char* __lsan_default_suppressions();  // NOLINT(bugprone-reserved-identifier)

extern "C" const char* __lsan_default_suppressions() {  // NOLINT(bugprone-reserved-identifier)
  return "leak:libfontconfig.so\n";
}
