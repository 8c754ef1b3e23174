/*
 * Turns a message into display lines. messageLines splits the text at "|" into paragraphs, turns
 * shownBar characters into literal bars and expands tabs. Each paragraph then goes to wrapped,
 * which greedily packs tokens made of a word and its trailing spaces, and calls brokenWord for any
 * word too wide for a line.
 */
#include "shell/message/MessageText.h"

#include "engine/run/WindowOps.h"

#include <QFontMetrics>
#include <QRegularExpression>

namespace fr {

namespace {

constexpr qsizetype tabStop = 8;

// Tab stops count characters from the start of the line: for "ab\t", 8 - 2 % 8 = 6 spaces are
// added.
QString tabsExpanded(const QString& line) {
    QString expanded;
    for (const QChar c : line) {
        if (c == u'\t')
            expanded += QString(tabStop - expanded.size() % tabStop, u' ');
        else
            expanded += c;
    }
    return expanded;
}

int visibleWidth(const QFontMetrics& metrics, const QString& line) {
    return metrics.horizontalAdvance(withoutTrailingSpaces(line));
}

/// Splits a word that does not fit on a line of its own; `rest` keeps what is left.
QStringList brokenWord(const QString& word, const QFontMetrics& metrics, int maxWidth,
                       QString& rest) {
    QStringList pieces;
    rest = word;
    while (visibleWidth(metrics, rest) > maxWidth) {
        qsizetype fit = 1;
        // Each piece takes the longest prefix that fits, but always at least one character even if
        // that character alone is too wide, so rest shrinks on every pass.
        while (fit < rest.size() && metrics.horizontalAdvance(rest.left(fit + 1)) <= maxWidth)
            ++fit;
        pieces << rest.left(fit);
        rest = rest.mid(fit);
    }
    return pieces;
}

QStringList wrapped(const QString& paragraph, const QFontMetrics& metrics, int maxWidth) {
    // Each match is a run of non-spaces plus the spaces after it. Leading spaces form a token with
    // an empty word, so they stay; the empty match at the end is skipped below.
    static const QRegularExpression wordAndSpaces(QStringLiteral("[^ ]* *"));
    QStringList lines;
    QString line;
    for (const auto& match : wordAndSpaces.globalMatch(paragraph)) {
        const QString token = match.captured();
        if (token.isEmpty())
            continue;
        // Trailing spaces do not count toward the width, so a token fits whenever its word does.
        if (!line.isEmpty() && visibleWidth(metrics, line + token) > maxWidth) {
            lines << withoutTrailingSpaces(line);
            line.clear();
        }
        line += token;
        // A word too wide even for an otherwise empty line is broken. Its last piece stays in
        // line, so later tokens can follow it.
        if (visibleWidth(metrics, line) > maxWidth) {
            QString rest;
            lines << brokenWord(line, metrics, maxWidth, rest);
            line = rest;
        }
    }
    // The final line is kept even when empty, so "a||b" yields an empty middle line.
    lines << line;
    return lines;
}

} // namespace

QString withoutTrailingSpaces(const QString& text) {
    qsizetype length = text.size();
    while (length > 0 && text[length - 1] == u' ')
        --length;
    return text.left(length);
}

QStringList messageLines(const QString& text, const QFontMetrics& metrics, int maxWidth) {
    QStringList lines;
    for (QString paragraph : withoutTrailingSpaces(text).split(u'|')) {
        // This replacement comes after the split, so a shownBar character never breaks a line.
        paragraph.replace(QChar(shownBar), u'|');
        lines << wrapped(tabsExpanded(paragraph), metrics, maxWidth);
    }
    return lines;
}

} // namespace fr
