// dialogsTest.cpp: the finish and print dialogs of every language: their controls, and whether their texts fit.
#include "resources/formats.h"
#include "tests/resources/builtArchive.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// ---------------------------------------------------------------- measuring text

// A face of a desktop font found through fontconfig, as the backend finds it.
struct Font {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::string family;
    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    ~Font()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Opens the face fontconfig picks for pattern at pixelsPerEm; false when
// there is none.
bool openFont(Font& font, const char* pattern, FT_UInt pixelsPerEm)
{
    // A configuration of our own, destroyed again, so nothing outlives the test.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return false;
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, p, &result);
    FcPatternDestroy(p);
    FcConfigDestroy(config);
    if (!match)
        return false;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
              FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    if (ok) {
        font.family = reinterpret_cast<const char*>(family);
        ok = FT_Init_FreeType(&font.library) == 0 &&
             FT_New_Face(font.library, reinterpret_cast<const char*>(file), index, &font.face) == 0 &&
             FT_Set_Pixel_Sizes(font.face, 0, pixelsPerEm) == 0;
    }
    FcPatternDestroy(match);
    return ok;
}

std::vector<char32_t> codePoints(std::string_view s)
{
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned c = static_cast<unsigned char>(s[i]);
        const size_t extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        char32_t v = extra == 0 ? c : c & (0x3Fu >> extra);
        for (size_t k = 1; k <= extra && i + k < s.size(); ++k)
            v = (v << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(v);
        i += extra + 1;
    }
    return out;
}

// The width of one line in pixels: the glyphs' unhinted advances, as a
// toolkit lays text out with the desktop's light hinting. Kerning is left
// out, which can only make the text wider. A character the font lacks is a
// failure of its own.
double textWidth(const Font& font, std::string_view text)
{
    double width = 0;
    for (char32_t c : codePoints(text)) {
        const FT_UInt glyph = FT_Get_Char_Index(font.face, c);
        EXPECT_NE(glyph, 0u) << font.family << " has no U+" << std::hex << static_cast<uint32_t>(c);
        if (FT_Load_Glyph(font.face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
            width += static_cast<double>(font.face->glyph->linearHoriAdvance) / 65536.0;
    }
    return width;
}

// Ascent plus descent, each rounded to whole pixels.
int lineHeight(const Font& font)
{
    const double scale = static_cast<double>(font.face->size->metrics.y_ppem) / font.face->units_per_EM;
    return static_cast<int>(std::lround(font.face->ascender * scale) + std::lround(-font.face->descender * scale));
}

// The text a control shows: "&" marks the mnemonic and "&&" is an ampersand.
std::string withoutMnemonic(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        out.push_back(text[i]);
    }
    return out;
}

// The mnemonic's letter, folded to lower case for Latin and Cyrillic; 0 for none.
char32_t mnemonic(const std::string& text)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        const char32_t c = codePoints(std::string_view(text).substr(i + 1)).front();
        if ((c >= 'A' && c <= 'Z') || (c >= 0x410 && c <= 0x42F))
            return c + 0x20;
        return c;
    }
    return 0;
}

// The desktop's UI font: DejaVu Sans at 9 points and 96 dots per inch, 12 pixels.
constexpr FT_UInt uiPixels = 12;
// Check box indicator, the space after it and the focus frame's margins, and
// a push button's margins, in pixels, as the desktop's widget style draws them.
constexpr double checkBoxExtra = 14 + 6 + 5;
constexpr double buttonExtra = 2 * 6;

// Pixels per dialog unit from the font's average character: x = the average
// width of the 52 letters, rounded as dialog units are, over 4; y = the line
// height over 8.
struct Units {
    double x = 0;
    double y = 0;
};
Units dialogUnits(const Font& ui)
{
    const double letters = textWidth(ui, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const int baseX = (static_cast<int>(std::lround(letters)) + 26) / 52;
    return {baseX / 4.0, lineHeight(ui) / 8.0};
}

bool overlaps(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Everything that keeps a dialog from showing its texts whole.
std::vector<std::string> fitProblems(const DialogTemplate& d, const Font& ui, Units u)
{
    std::vector<std::string> problems;
    const Rect client{0, 0, d.rect.width(), d.rect.height()};
    for (size_t i = 0; i < d.controls.size(); ++i) {
        const DialogControl& c = d.controls[i];
        const std::string name = "control " + std::to_string(c.id);
        if (c.rect.left < client.left || c.rect.top < client.top || c.rect.right > client.right ||
            c.rect.bottom > client.bottom)
            problems.push_back(name + " sticks out of the dialog");
        for (size_t k = i + 1; k < d.controls.size(); ++k)
            if (overlaps(c.rect, d.controls[k].rect))
                problems.push_back(name + " overlaps control " + std::to_string(d.controls[k].id));
        double extra = 0;
        switch (c.kind) {
        case ControlKind::label: extra = 0; break;
        case ControlKind::checkBox: extra = checkBoxExtra; break;
        case ControlKind::pushButton:
        case ControlKind::defaultPushButton: extra = buttonExtra; break;
        case ControlKind::image:
        case ControlKind::edit: continue;
        }
        const double need = textWidth(ui, withoutMnemonic(c.text)) + extra;
        const double have = c.rect.width() * u.x;
        if (need > have)
            problems.push_back(name + " \"" + c.text + "\" needs " + std::to_string(need) + " pixels, has " +
                               std::to_string(have));
        if (lineHeight(ui) > c.rect.height() * u.y)
            problems.push_back(name + " is lower than a line of text");
    }
    return problems;
}

// ---------------------------------------------------------------- expected dialogs

struct ExpectedControl {
    int32_t id;
    ControlKind kind;
    uint32_t style;
};
using namespace ControlStyle;
const std::vector<ExpectedControl> finishControls = {
    {FinishControl::picture, ControlKind::image, centreImage},
    {FinishControl::text, ControlKind::image, centreImage | sunken},
    {FinishControl::deleteSavedGame, ControlKind::checkBox, tabStop},
    {FinishControl::saveImage, ControlKind::pushButton, tabStop},
    {FinishControl::ok, ControlKind::defaultPushButton, tabStop},
};
const std::vector<ExpectedControl> printControls = {
    {-1, ControlKind::label, group},
    {PrintControl::captionEdit, ControlKind::edit, border | autoScroll | tabStop},
    {PrintControl::captionBox, ControlKind::checkBox, tabStop},
    {PrintControl::stretchBox, ControlKind::checkBox, tabStop},
    {PrintControl::ok, ControlKind::pushButton, tabStop},
    {PrintControl::cancel, ControlKind::pushButton, tabStop},
};

std::optional<DialogTemplate> dialog(uint32_t id, LanguageId language)
{
    const ResourceEntry* e = exactResource(ResourceType::dialog, id, language);
    if (!e)
        return std::nullopt;
    return parseDialog(e->data);
}

const DialogControl* control(const DialogTemplate& d, int32_t id)
{
    for (const DialogControl& c : d.controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

class DialogFit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ui = new Font;
        ASSERT_TRUE(openFont(*ui, "DejaVu Sans", uiPixels)) << "the UI font DejaVu Sans (fonts-dejavu-core) is missing";
        ASSERT_EQ(ui->family, "DejaVu Sans");
        units = dialogUnits(*ui);
    }
    static void TearDownTestSuite()
    {
        delete ui;
        ui = nullptr;
    }
    static Font* ui;
    static Units units;
};
Font* DialogFit::ui = nullptr;
Units DialogFit::units;

} // namespace

TEST(Dialogs, ExistWhereTheyShouldWithTheSameControls)
{
    for (const Language& l : languages) {
        SCOPED_TRACE(l.name);
        for (uint32_t id : {DialogId::finish, DialogId::print}) {
            SCOPED_TRACE(id);
            const bool wanted = id == DialogId::finish || l.id != 1049;
            ASSERT_EQ(exactResource(ResourceType::dialog, id, l.id) != nullptr, wanted);
            if (!wanted)
                continue;
            const std::optional<DialogTemplate> d = dialog(id, l.id);
            ASSERT_TRUE(d);
            const std::vector<ExpectedControl>& expected = id == DialogId::finish ? finishControls : printControls;
            ASSERT_EQ(d->controls.size(), expected.size());
            std::set<char32_t> mnemonics;
            for (size_t i = 0; i < expected.size(); ++i) {
                SCOPED_TRACE(expected[i].id);
                const DialogControl& c = d->controls[i];
                EXPECT_EQ(c.id, expected[i].id);
                EXPECT_EQ(c.kind, expected[i].kind);
                EXPECT_EQ(c.style, expected[i].style);
                const bool hasText = c.kind != ControlKind::image && c.kind != ControlKind::edit;
                EXPECT_EQ(c.text.empty(), !hasText);
                // Every mnemonic of a dialog is its own.
                if (const char32_t m = mnemonic(c.text)) {
                    EXPECT_TRUE(mnemonics.insert(m).second) << "mnemonic U+" << std::hex << static_cast<uint32_t>(m) << " twice";
                }
            }
            if (id == DialogId::finish) {
                EXPECT_EQ(d->title, exactString(StringId::displayName, l.id).value_or("<missing>"));
                for (int32_t withMnemonic : {FinishControl::deleteSavedGame, FinishControl::saveImage})
                    EXPECT_NE(mnemonic(control(*d, withMnemonic)->text), 0u);
            } else {
                EXPECT_FALSE(d->title.empty());
            }
        }
    }
    // No neutral dialog stands in for a missing one.
    for (uint32_t id : {DialogId::finish, DialogId::print})
        EXPECT_FALSE(exactResource(ResourceType::dialog, id, neutralLanguage));
    // Russian falls back to the English print dialog.
    const ResourceEntry* russianPrint = findResource(builtArchive(), ResourceType::dialog, DialogId::print, 1049);
    ASSERT_TRUE(russianPrint);
    EXPECT_EQ(russianPrint->language, englishLanguage);
}

TEST(Dialogs, TheGivenFrames)
{
    const std::optional<DialogTemplate> finish = dialog(DialogId::finish, englishLanguage);
    const std::optional<DialogTemplate> russian = dialog(DialogId::finish, 1049);
    const std::optional<DialogTemplate> print = dialog(DialogId::print, englishLanguage);
    ASSERT_TRUE(finish && russian && print);
    EXPECT_EQ(finish->rect, (Rect{22, 17, 22 + 322, 17 + 126}));
    EXPECT_EQ(finish->title, "Tilvern Solver");
    EXPECT_EQ(russian->rect.width(), 332);
    EXPECT_EQ(russian->rect.height(), 127);
    EXPECT_EQ(print->rect.width(), 186);
    EXPECT_EQ(print->rect.height(), 79);
    EXPECT_EQ(print->title, "Print Picture");
    const struct {
        int32_t id;
        const char* text;
    } englishTexts[] = {
        {FinishControl::deleteSavedGame, "&Delete saved game"}, {FinishControl::saveImage, "&Save Image"}, {FinishControl::ok, "OK"}};
    for (const auto& t : englishTexts)
        EXPECT_EQ(control(*finish, t.id)->text, t.text);
    const struct {
        int32_t id;
        const char* text;
    } printTexts[] = {{-1, "&Caption:"},
                      {PrintControl::captionBox, "&Print caption"},
                      {PrintControl::stretchBox, "&Stretch pictures to page"},
                      {PrintControl::ok, "OK"},
                      {PrintControl::cancel, "Cancel"}};
    for (const auto& t : printTexts)
        EXPECT_EQ(control(*print, t.id)->text, t.text);
}

TEST_F(DialogFit, BaseUnitsOfTheUiFont)
{
    // DejaVu Sans at 12 pixels: 52 letters take about 385 pixels, a line 14.
    EXPECT_DOUBLE_EQ(units.x, 7 / 4.0);
    EXPECT_DOUBLE_EQ(units.y, 14 / 8.0);
}

TEST_F(DialogFit, EveryTextFitsItsControl)
{
    for (const Language& l : languages)
        for (uint32_t id : {DialogId::finish, DialogId::print, DialogId::newPuzzle, DialogId::puzzles}) {
            SCOPED_TRACE(std::string(l.name) + " " + std::to_string(id));
            const std::optional<DialogTemplate> d = dialog(id, l.id);
            if (!d)
                continue; // the Russian print dialog; its absence is checked above
            for (const std::string& p : fitProblems(*d, *ui, units))
                ADD_FAILURE() << p;
        }
}

TEST_F(DialogFit, ATruncatedControlIsCaught)
{
    // Each translated control squeezed to the English width must fail.
    struct Case {
        const char* name;
        uint32_t dialogId;
        LanguageId language;
        int32_t control;
        int32_t width;
    };
    constexpr Case cases[] = {
        {"German delete check box", DialogId::finish, 1031, FinishControl::deleteSavedGame, 104},
        {"French stretch check box", DialogId::print, 1036, PrintControl::stretchBox, 100},
        {"Dutch save button", DialogId::finish, 1043, FinishControl::saveImage, 50},
        {"Russian save button", DialogId::finish, 1049, FinishControl::saveImage, 50},
        {"Italian caption label", DialogId::print, 1040, -1, 30},
        {"English delete check box at its old width", DialogId::finish, 1033, FinishControl::deleteSavedGame, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<DialogTemplate> d = dialog(c.dialogId, c.language);
        ASSERT_TRUE(d);
        for (DialogControl& k : d->controls)
            if (k.id == c.control)
                k.rect.right = k.rect.left + c.width;
        EXPECT_FALSE(fitProblems(*d, *ui, units).empty());
    }
}

TEST_F(DialogFit, CongratulationFitsTheTextPicture)
{
    // The finish text is drawn from "Times New Roman" outlines scaled to 16
    // pixels an em at 96 dots per inch, lines 23 pixels apart from 15 pixels
    // down, with a glow of about 10 pixels around the letters.
    Font serif;
    ASSERT_TRUE(openFont(serif, "Times New Roman", 16));
    constexpr double glow = 10;
    constexpr int frame = 2; // the sunken edge on each side
    for (const Language& l : languages) {
        SCOPED_TRACE(l.name);
        const std::optional<DialogTemplate> d = dialog(DialogId::finish, l.id);
        ASSERT_TRUE(d);
        const DialogControl* picture = control(*d, FinishControl::text);
        ASSERT_TRUE(picture);
        const double width = picture->rect.width() * units.x - 2 * frame;
        const double height = picture->rect.height() * units.y - 2 * frame;
        char hours[256], minutes[256], seconds[256], text[256];
        std::snprintf(hours, sizeof hours, exactString(StringId::hoursPart, l.id).value_or("").c_str(), 99, "s");
        std::snprintf(minutes, sizeof minutes, exactString(StringId::minutesPart, l.id).value_or("").c_str(), 59, "s");
        std::snprintf(seconds, sizeof seconds, exactString(StringId::secondsPart, l.id).value_or("").c_str(), 59, "s");
        std::snprintf(text, sizeof text, exactString(StringId::congratulation, l.id).value_or("").c_str(), hours, minutes, "\n", seconds);
        std::string_view rest = text;
        int lines = 0;
        while (!rest.empty()) {
            const size_t end = std::min(rest.find('\n'), rest.size());
            const std::string_view line = rest.substr(0, end);
            EXPECT_LE(textWidth(serif, line) + 2 * glow, width) << "\"" << line << "\"";
            ++lines;
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        EXPECT_EQ(lines, 4);
        EXPECT_LE(15 + (lines - 1) * 23 + lineHeight(serif) + glow, height);
    }
}
