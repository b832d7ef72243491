#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace velmar {

struct TMorphCompileReport {
    qint64 lexemes = 0;
    qint64 forms = 0;           // distinct word forms in the dictionary automaton
    qint64 skippedForms = 0;    // forms that Windows-1251 cannot hold
    qint64 paradigms = 0;
    qint64 commonStates = 0;
    qint64 commonCells = 0;
    qint64 annotationBytes = 0;
    int predictDepth = 0;
    qint64 predictStates = 0;
    qint64 predictCells = 0;
    QStringList files;          // "name: size" of each file written
};

// Compiles a lexicon into the four dictionary files that TphpMorphy reads.
// A lexicon is one lexeme a line, its forms separated by blanks (UTF-8),
// the lemma first. Throws EVelmarError on input it cannot compile.
TMorphCompileReport CompileMorphologyFile(const QString& lexiconFile, const QString& outFolder);
TMorphCompileReport CompileMorphology(const std::vector<QStringList>& lexemes, const QString& outFolder);

// Reads a lexicon file into lexemes (upper case, repeats within a line dropped).
std::vector<QStringList> ReadLexicon(const QString& lexiconFile);

}  // namespace velmar
