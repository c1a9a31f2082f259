// pdfPage.cpp: the first page of a printed PDF file as pixels, through pdftoppm.
#include "tests/support/pdfPage.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Has pdftoppm render one page to a temporary PPM file and parses that file strictly into pixels.
std::optional<Ppm> readPpm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Ppm p;
    int maximum = 0;
    if (!(in >> magic >> p.width >> p.height >> maximum) || magic != "P6" || maximum != 255)
        return std::nullopt;
    // Exactly one whitespace byte ends the header. Skipping more would swallow first pixels whose
    // values look like spaces.
    in.get();
    p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
    if (!in.read(p.pixels.data(), static_cast<std::streamsize>(p.pixels.size())))
        return std::nullopt;
    return p;
}

} // namespace

std::optional<Ppm> firstPdfPage(const std::string& pdf, int dpi)
{
    const std::string base = pdf + "-page";
    // With -singlefile no page number is added to the name, so the result is exactly base +
    // ".ppm".
    const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + pdf + "' '" + base +
                                "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::optional<Ppm> page = readPpm(base + ".ppm");
    std::remove((base + ".ppm").c_str());
    return page;
}
