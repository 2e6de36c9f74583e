// A C++ client of the installed library: the header as a C++ program sees
// it, with the drawing types' helpers; prints one label on the first printer.
#include <KVXTavrelPrinter.h>

#include <cstdio>
#include <vector>

int main()
{
    if (OSStatus err = KVXTRV_Initialize(nullptr, 0)) {
        std::fprintf(stderr, "client++: KVXTRV_Initialize (%d)\n", int(err));
        return 1;
    }
    KVXTRV_LabelPrinterRef printer = nullptr;
    std::vector<char> rows(3 * 2, char(0xFF));
    BitMap bitmap{rows.data(), 2, {0, 0, 3, 16}};
    OSStatus err = KVXTRV_FindNext(&printer);
    if (!err)
        err = KVXTRV_Open(printer);
    if (!err)
        err = BitMapIsValid(bitmap) ? KVXTRV_Print(printer, &bitmap) : kKVXTRVParamErr;
    if (!err)
        err = KVXTRV_Close(printer);
    KVXTRV_Finalize();
    std::printf("client++: %d\n", int(err));
    return err ? 1 : 0;
}
