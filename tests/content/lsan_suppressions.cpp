// Fontconfig keeps the configuration it parsed for the life of the process
// (Poppler looks up the standard fonts through it when the tests render a
// page); that one block is not the program's leak.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
