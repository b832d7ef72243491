// The saved search (selfdata/searchres.dat).
#include "search/local_data.h"

#include "common/errors.h"
#include "common/text_file.h"
#include "corpus/corpus.h"

#include <QHash>

namespace velmar {

// MarkUsedWords runs first so that WordIsUsed is complete when it is written. The order of the
// writes below is the file format, and ReadByte must read the fields back in exactly this order.
void TLocalData::WriteByte(TStream& f) {
    MarkUsedWords();
    TBaseItemClass::WriteByte(f);
    for (const QString* s : {&FSearchAnyWords, &FSearchAllWords, &FSearchExceptWords, &FSearchExactPhrase,
                             &FSearchExactPhraseOriginal, &Fidbooks, &InitialSrchString, &RegExpSearchString})
        WriteString(f, *s);
    WriteByteList(f, searchresults);
    for (const QStringList* l : {&SearchAnyWordsList, &SearchAllWordsList, &SearchExceptWordsList, &MorphSummaryList})
        WriteByteStringList(f, *l);
    WriteInteger(f, needtosorttype);
    WriteInteger(f, sortedtype);
    // The grouping flag is stored as an integer rather than a boolean, and ReadByte reads it back
    // with ReadInteger.
    WriteInteger(f, locgroupbyyear ? 1 : 0);
    WriteBoolean(f, MorphSearch);
    // Each vector's count comes before its elements, so ReadByte can size idwords and WordIsUsed
    // before reading them element by element.
    WriteInteger(f, qint32(idwords.size()));
    for (const TSearchVar& v : idwords) v.WriteByte(f);
    WriteInteger(f, qint32(WordIsUsed.size()));
    for (const TWordUsingInfo& w : WordIsUsed) w.WriteByte(f);
    WriteByteBooleanArray(f, ArticleIsUsed);
    WriteByteBooleanArray(f, BookIsUsed);
    WriteByteStringList(f, wordvarlist);
    for (bool b : {anysearch, allsearch, exceptsearch, exactsearch}) WriteBoolean(f, b);
}

// Mirrors WriteByte field by field. The version integer that SaveToFile puts in front is read by
// LoadFromFile, not here.
void TLocalData::ReadByte(TStream& f) {
    ReadVersion(f);
    for (QString* s : {&FSearchAnyWords, &FSearchAllWords, &FSearchExceptWords, &FSearchExactPhrase,
                       &FSearchExactPhraseOriginal, &Fidbooks, &InitialSrchString, &RegExpSearchString})
        *s = ReadString(f);
    ReadByteList(f, searchresults);
    // A result whose article left the corpus is dropped, so no empty rows remain.
    QHash<qint32, TZvSearchArticle*> byId;
    // One map from article id to record, built once, so each result finds its article without
    // scanning allarticles again.
    for (const auto& a : m_corpus.allarticles) byId.insert(a->Fid, a.get());
    // Besides dropping results, the predicate sets Fay on every kept result to the corpus's
    // current record for its art_id.
    std::erase_if(searchresults, [&](const auto& r) {
        r->Fay = byId.value(r->art_id);
        return r->Fay == nullptr;
    });
    for (QStringList* l : {&SearchAnyWordsList, &SearchAllWordsList, &SearchExceptWordsList, &MorphSummaryList})
        ReadByteStringList(f, *l);
    needtosorttype = ReadInteger(f);
    sortedtype = ReadInteger(f);
    locgroupbyyear = ReadInteger(f) != 0;
    MorphSearch = ReadBoolean(f);
    // The count goes through ReadCount, which is given an element size and a name for its error
    // message, before the vector is sized.
    idwords.assign(size_t(ReadCount(f, 12, "variant count")), TSearchVar{});
    for (TSearchVar& v : idwords) v.ReadByte(f);
    // A loaded search keeps no list of marked words and has no pending articles. Marking state is
    // therefore reset, and WordIsUsed as read is taken as already sized and complete.
    m_markedKnown = false;
    m_wordsUnsized = false;
    m_unmarked.clear();
    WordIsUsed.assign(size_t(ReadCount(f, 7, "word statistics count")), TWordUsingInfo{});
    for (TWordUsingInfo& w : WordIsUsed) w.ReadByte(f);
    ReadByteBooleanArray(f, ArticleIsUsed);
    ReadByteBooleanArray(f, BookIsUsed);
    ReadByteStringList(f, wordvarlist);
    for (bool* b : {&anysearch, &allsearch, &exceptsearch, &exactsearch}) *b = ReadBoolean(f);
    ConstructWordVarList();  // the attached variants are not stored
    // SrchElement is not stored. It is rebuilt from the all-words text with the dictionary and the
    // MorphSearch flag just read.
    SrchElement = std::make_unique<TSearchElement>();
    SrchElement->FillSrchElement(FSearchAllWords, m_phm, MorphSearch);
}

// The file is the version integer followed by WriteByte's encoding, assembled in memory and handed
// to writeFileAtomically as one buffer.
void TLocalData::SaveToFile(const QString& fileName) {
    TStream f;
    WriteInteger(f, kFileVersion);
    WriteByte(f);
    writeFileAtomically(fileName, f.data());
}

// The file is read into memory once, and the same bytes are then parsed twice.
void TLocalData::LoadFromFile(const QString& fileName) {
    const QByteArray bytes = readFileBytes(fileName);
    auto readInto = [&](TLocalData& target) {
        TStream f(bytes);
        const qint32 version = ReadInteger(f);
        // Only kFileVersion is accepted. This error carries offset 0.
        if (version != kFileVersion)
            throw EReadError(QStringLiteral("unknown saved-search version %1").arg(version), 0);
        target.ReadByte(f);
    };
    try {
        // A trial read first, so that a damaged file leaves this search untouched.
        TLocalData trial(m_corpus, m_params, m_index, m_phm);
        // The trial shares corpus, parameters, index and dictionary with this search, so it parses
        // exactly as this one will. If it throws, the second read never starts.
        readInto(trial);
        // Reached only when the trial read succeeded.
        readInto(*this);
    } catch (const EReadError& e) {
        // Read errors are rethrown with the file name in front and the offset kept. Other
        // exceptions pass through unchanged.
        throw EReadError(fileName + QStringLiteral(": ") + e.message(), e.offset());
    }
}

}  // namespace velmar
