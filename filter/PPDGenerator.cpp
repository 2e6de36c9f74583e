// trv_ppdgen DIR: writes one PPD per printer model into DIR (TRVM1.ppd ...).
// The PPD carries the model's product ID as *cupsModelNumber, which the
// filter reads, and option defaults equal to the filter's own fallbacks
// (high density, fine printing), so a job without options prints the same.
#include "KVXTRVModels.h"

#include <cstdio>
#include <string>

namespace {

// One label stock, in points of 1/72 inch: 3-1/2 in is 252 and 1-1/8 in is 81. The name becomes
// the choice's keyword in the PPD and the text what the user reads after the slash.
struct PageSize {
    const char* name;
    const char* text;
    double length;  // along the label feed, points: the raster's width
    double width;   // across the head, points: the raster's height
};

// Label stocks; a model offers those that fit across its head.
constexpr PageSize kPageSizes[] = {
    {"ReturnAddress", "Return Address 3/4 x 2 in", 144, 54},
    {"FileFolder", "File Folder 9/16 x 3-7/16 in", 247.5, 40.5},
    {"Address", "Address 1-1/8 x 3-1/2 in", 252, 81},
    {"Multipurpose", "Multipurpose 1 x 2-1/8 in", 153, 72},
    {"LargeAddress", "Large Address 1.4 x 3-1/2 in", 252, 100.8},
    {"NameBadge", "Name Badge 1-7/8 x 3 in", 216, 135},
};

// Up to six significant digits without trailing zeros, so 252.0 gives "252" and 100.8 stays
// "100.8". The program never sets a locale, so the decimal point is a full stop, as a PPD needs.
std::string Number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

bool WritePPD(const KVXTRVModel& m, const std::string& directory)
{
    // Skips the first three characters, so a short name must have at least three.
    const std::string model = std::string("KVX TRV ") + (m.shortName + 3);  // "KVX TRV M1"
    const double headPoints = static_cast<double>(m.dotsPerLine) * 72.0 / m.dotsPerInch;
    // The default must pass the width test below, or the PPD would name a choice it doesn't list.
    // A head of 384 dots at 300 dpi is 92.16 points wide, enough for Address at 81; ReturnAddress
    // needs only 54.
    const char* defaultSize = m.dotsPerLine < 384 ? "ReturnAddress" : "Address";
    const std::string path = directory + "/" + m.shortName + ".ppd";

    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        return false;
    }
    std::fprintf(f,
        "*PPD-Adobe: \"4.3\"\n"
        "*FormatVersion: \"4.3\"\n"
        "*FileVersion: \"1.0\"\n"
        "*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n"
        "*PCFileName: \"%s.PPD\"\n"
        "*Manufacturer: \"KVX\"\n"
        "*Product: \"(%s)\"\n"
        "*ModelName: \"%s\"\n"
        "*ShortNickName: \"%s\"\n"
        "*NickName: \"%s Label Printer\"\n"
        "*PSVersion: \"(3010.000) 0\"\n"
        "*LanguageLevel: \"3\"\n"
        "*ColorDevice: False\n"
        "*DefaultColorSpace: Gray\n"
        "*FileSystem: False\n"
        "*Throughput: \"1\"\n"
        "*LandscapeOrientation: Plus90\n"
        "*TTRasterizer: Type42\n"
        "*cupsVersion: 2.4\n"
        "*cupsModelNumber: %u\n"
        "*cupsManualCopies: False\n"
        "*cupsFilter: \"application/vnd.cups-raster 50 rastertokvxtrv\"\n",
        m.shortName, m.name, model.c_str(), model.c_str(), model.c_str(), m.productID);

    // CheckPageHeader in the filter fails a page that isn't 1 bit in colour space 3 (black), so
    // this sole colour choice must keep those values.
    std::fprintf(f,
        "*OpenUI *ColorModel/Color Mode: PickOne\n"
        "*OrderDependency: 10 AnySetup *ColorModel\n"
        "*DefaultColorModel: Gray\n"
        "*ColorModel Gray/Black and White: \"<</cupsColorOrder 0/cupsColorSpace 3/cupsBitsPerColor 1>>setpagedevice\"\n"
        "*CloseUI: *ColorModel\n"
        "*OpenUI *Resolution/Resolution: PickOne\n"
        "*OrderDependency: 10 AnySetup *Resolution\n"
        "*DefaultResolution: %udpi\n"
        "*Resolution %udpi/%u DPI: \"<</HWResolution[%u %u]>>setpagedevice\"\n"
        "*CloseUI: *Resolution\n",
        m.dotsPerInch, m.dotsPerInch, m.dotsPerInch, m.dotsPerInch, m.dotsPerInch);

    // The choices carry no PostScript code; the filter finds them by searching its options
    // argument for "Density=LowQuality", "Density=MediumQuality" and "noFinePrint". A keyword
    // renamed here alone would silently fall back to dark or fine printing.
    std::fprintf(f,
        "*OpenUI *Density/Print Density: PickOne\n"
        "*OrderDependency: 20 AnySetup *Density\n"
        "*DefaultDensity: HighQuality\n"
        "*Density LowQuality/Light: \"\"\n"
        "*Density MediumQuality/Medium: \"\"\n"
        "*Density HighQuality/Dark: \"\"\n"
        "*CloseUI: *Density\n"
        "*OpenUI *FineMode/Fine Printing: PickOne\n"
        "*OrderDependency: 20 AnySetup *FineMode\n"
        "*DefaultFineMode: FinePrint\n"
        "*FineMode FinePrint/On: \"\"\n"
        "*FineMode noFinePrint/Off: \"\"\n"
        "*CloseUI: *FineMode\n");

    const char* const sections[] = {"PageSize", "PageRegion"};
    for (const char* section : sections) {
        // The fifth letter tells the sections apart: S in PageSize, R in PageRegion.
        std::fprintf(f, "*OpenUI *%s/%s: PickOne\n*OrderDependency: 30 AnySetup *%s\n*Default%s: %s\n", section,
                     section[4] == 'S' ? "Media Size" : "Media Region", section, section, defaultSize);
        for (const PageSize& s : kPageSizes) {
            // The two loops further down repeat this test and must stay the same, so that each
            // size offered also has its imageable area and paper dimension.
            if (s.width <= headPoints)
                std::fprintf(f, "*%s %s/%s: \"<</PageSize[%s %s]/ImagingBBox null>>setpagedevice\"\n", section, s.name,
                             s.text, Number(s.length).c_str(), Number(s.width).c_str());
        }
        std::fprintf(f, "*CloseUI: *%s\n", section);
    }
    std::fprintf(f, "*DefaultImageableArea: %s\n", defaultSize);
    for (const PageSize& s : kPageSizes) {
        // The area runs from 0 0 to the full length and width, leaving no unprintable margin.
        if (s.width <= headPoints)
            std::fprintf(f, "*ImageableArea %s/%s: \"0 0 %s %s\"\n", s.name, s.text, Number(s.length).c_str(),
                         Number(s.width).c_str());
    }
    std::fprintf(f, "*DefaultPaperDimension: %s\n", defaultSize);
    for (const PageSize& s : kPageSizes) {
        if (s.width <= headPoints)
            std::fprintf(f, "*PaperDimension %s/%s: \"%s %s\"\n", s.name, s.text, Number(s.length).c_str(),
                         Number(s.width).c_str());
    }
    std::fprintf(f, "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n");
    // Read before the close, after which the stream can't be used. The close writes out what is
    // still buffered, so a full disk may show only there; it stands first in the condition so that
    // it runs even after an earlier error.
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trv_ppdgen DIRECTORY\n");
        return 2;
    }
    // The first failure ends the run with status 1, and PPDs already written stay; status 2 means
    // wrong usage.
    for (const KVXTRVModel& m : KVXTRVAllModels()) {
        if (!WritePPD(m, argv[1]))
            return 1;
    }
    return 0;
}
