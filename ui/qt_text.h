// The bridge between the core's single-byte texts and Qt's strings. Texts
// that only pass through the windows (labels, titles, form names) map byte
// for byte to the characters of the same code and back; texts shown to the
// user (messages quoting file names and values) are decoded for display.
#pragma once

#include <QString>
#include <QStringDecoder>

#include <string>
#include <string_view>

namespace ov::ui {

// The single-byte text `s` as a Qt string, byte for byte.
inline QString ToQString(std::string_view s)
{
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// The Qt string `s` as single-byte text; a character above code 255 has no
// byte and becomes "?".
inline std::string FromQString(const QString& s)
{
    const QByteArray bytes = s.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Bytes as shown to the user: UTF-8 when they are valid UTF-8 (file names
// as a file manager shows them, values written in UTF-8), otherwise each
// byte as the ISO 8859-1 character of its code, so nothing is lost.
inline QString DisplayText(std::string_view bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return utf8.hasError() ? ToQString(bytes) : text;
}

// `text` with an invisible break opportunity (a zero-width space) in every
// kLongestUnbrokenRun characters of a run without blanks: a box or a label
// wraps plain text only at blanks, and a long value or path would make it
// wider than the screen.
inline constexpr qsizetype kLongestUnbrokenRun = 80;
inline QString BreakableText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (++run > kLongestUnbrokenRun) {
            result += QChar(0x200B);
            run = 1;
        }
        result += c;
    }
    return result;
}

} // namespace ov::ui
