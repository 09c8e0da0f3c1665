#pragma once
// Text mark-up. A text parser cuts a source string into styled pieces of one
// long line; a line parser spreads the pieces over display lines at the
// width of the text rectangle. UITOParser owns one of each.
//
// Tags start with "/": r, g, b (0..255), o (0..100), bk, fb, fi, fu, ft, fc,
// fn, fd, f[face], fs size, fp a b, al ac ar at ab avc, t[name] / tb[name]
// with an optional r and four values, co, cw (0..100); "//" is a slash.
// Substitutions: /hk id [name], /string id, /np[text].
#include <cstdint>

#include "corvane/graphics/GERectangle.h"
#include "corvane/ui/UITOLine.h"
#include "corvane/util/UWideString.h"

class UIManager;

// Largest font size a tag may ask for.
inline constexpr unsigned long kuiMaxTagFontSize = 256;
// What the string-table substitutions of one text may do: texts and tables
// can come from mods, and a text that names itself several times would
// otherwise grow without end. Past either bound nothing more is substituted.
inline constexpr unsigned long kuiMaxSubstitutionsPerText = 256;
inline constexpr unsigned long kuiMaxExpandedTextLength = 65536;

class UITOPGETextParser {
public:
    explicit UITOPGETextParser(UIManager* manager) : mManager(manager) {}
    virtual ~UITOPGETextParser() = default;
    virtual bool GetCanUnparseText() const { return mCanUnparse; }
    void SetCanUnparseText(bool v) { mCanUnparse = v; }
    UIManager* GetManager() const { return mManager; }

    virtual void ParseGEText(const UWideString& source, UIStyledText* defaultText, UIManager* manager, UITOLine& line,
                             unsigned long mask);
    virtual void ParseGEText(const UWideString& source, UIStyledText* defaultText, UIManager* manager,
                             UITOLine& line) = 0;
    virtual void UnparseGEText(const UWideString& tag, const UWideString& text, UWideString& out);
    virtual void PreprocessString(const UWideString& in, UWideString& out);
    // Reads one tag at the cursor (on its "/"): true when it took effect or
    // was consumed; the cursor ends after what was read.
    virtual bool ProcessGETextString(UIStyledText* defaultText, UIManager* manager, const char*& cursor,
                                     UIStyledText& target, unsigned long mask);

protected:
    static long ReadValue(const char*& cursor, unsigned long skip);
    static bool ReadStringInBraces(const char*& cursor, UWideString& out, unsigned long skip);
    bool ProcessStringTableID(UIStyledText& target, const char*& cursor, unsigned long skip);

private:
    void Preprocess(const UWideString& in, UWideString& out, unsigned depth);

    UIManager* mManager;
    unsigned long mSubstitutionsLeft = 0;
    bool mCanUnparse = true;
};

// Copies the source into one piece, mark-up and all.
class UITOPDefaultGETextParser : public UITOPGETextParser {
public:
    using UITOPGETextParser::UITOPGETextParser;
    using UITOPGETextParser::ParseGEText;
    void ParseGEText(const UWideString& source, UIStyledText* defaultText, UIManager* manager, UITOLine& line) override;
};

// Every tag but the font sizes.
class UITOPBasicGETextParser : public UITOPGETextParser {
public:
    using UITOPGETextParser::UITOPGETextParser;
    using UITOPGETextParser::ParseGEText;
    void ParseGEText(const UWideString& source, UIStyledText* defaultText, UIManager* manager, UITOLine& line) override
    {
        ParseGEText(source, defaultText, manager, line, 0xEF);
    }
};

class UITOPAdvancedGETextParser : public UITOPGETextParser {
public:
    using UITOPGETextParser::UITOPGETextParser;
    using UITOPGETextParser::ParseGEText;
    void ParseGEText(const UWideString& source, UIStyledText* defaultText, UIManager* manager, UITOLine& line) override
    {
        ParseGEText(source, defaultText, manager, line, 0xFF);
    }
};

class UITOPLineParser {
public:
    virtual ~UITOPLineParser() = default;
    virtual void ParseLines(UITOLine& parsed, UIStyledText* defaultText, const GERectangle& rect,
                            UITOLineArray& lines) = 0;
};

class UITOPSingleLineParser : public UITOPLineParser {
public:
    void ParseLines(UITOLine& parsed, UIStyledText* defaultText, const GERectangle& rect, UITOLineArray& lines) override;
};

class UITOPMultiLineParser : public UITOPLineParser {
public:
    void ParseLines(UITOLine& parsed, UIStyledText* defaultText, const GERectangle& rect, UITOLineArray& lines) override;
};

class UITOParser {
public:
    UITOParser(UITOPGETextParser* textParser, UITOPLineParser* lineParser) : mTextParser(textParser), mLineParser(lineParser) {}
    UITOParser(const UITOParser&) = delete;
    UITOParser& operator=(const UITOParser&) = delete;
    virtual ~UITOParser();
    virtual bool GetCanUnparseText() const { return mTextParser->GetCanUnparseText(); }
    virtual void ParseText(UIStyledText* defaultText, UIManager* manager, const GERectangle& rect,
                           const UWideString& text, UITOLineArray& lines);
    virtual void UnparseText(const UITOLineArray& lines, UWideString& out);
    virtual void ComputeMaxHeightsAndLineWidths(UITOLineArray& lines);
    UITOPGETextParser* GetTextParser() const { return mTextParser; }

private:
    UITOPGETextParser* mTextParser;
    UITOPLineParser* mLineParser;
};
