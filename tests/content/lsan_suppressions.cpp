// Fontconfig keeps the configuration it parsed for the life of the process
// (Poppler looks up the standard fonts through it when the tests render a
// page); that one block is not the program's leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// The suppressions used are not listed as the process ends: a program the
// tests run keeps its standard error to its own messages.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
