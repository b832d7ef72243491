#include "shell/article_save.h"

#include "common/errors.h"
#include "corpus/corpus.h"
#include "corpus/editorial_database.h"
#include "search/reindex.h"
#include "search/word_index.h"

namespace velmar {

namespace {

TArticleSaveResult failed(const QString& problem) { return {TSaveOutcome::Failed, problem}; }

bool databaseMode(const TCorpus& corpus) { return corpus.HasDBMode && corpus.database; }

// The loaded article; null with the reason when it is not loaded.
TZvSearchArticle* loaded(TCorpus& corpus, qint32 id, QString& problem) {
    TZvSearchArticle* shared = corpus.GetArticleByID(id);
    if (!shared) problem = QStringLiteral("Статья %1 не загружена.").arg(id);
    return shared;
}

// A copy of the loaded article to edit, read again from its row in database
// mode. Null with the reason when there is no such row; nothing has changed
// then.
std::unique_ptr<TZvSearchArticle> editableCopy(TCorpus& corpus, TZvSearchArticle& shared, QString& problem) {
    const qint32 id = shared.Fid;
    std::unique_ptr<TZvSearchArticle> copy = TCorpus::CopyOfArticle(shared);
    if (!databaseMode(corpus)) return copy;
    try {
        if (!corpus.database->LoadArticle(*copy)) {
            problem = QStringLiteral("Статьи %1 нет в базе данных. Ничего не сохранено.").arg(id);
            return nullptr;
        }
    } catch (const EVelmarError& e) {
        problem = e.message();
        return nullptr;
    }
    return copy;
}

// Reads the stored row back whole after a commit; when that fails the
// record as written stands in for it.
std::unique_ptr<TZvSearchArticle> reloaded(TCorpus& corpus, TZvSearchArticle& shared,
                                           std::unique_ptr<TZvSearchArticle> written, QStringList& problems) {
    std::unique_ptr<TZvSearchArticle> fresh = TCorpus::CopyOfArticle(shared);
    try {
        if (corpus.database->LoadArticle(*fresh)) return fresh;
        problems << QStringLiteral("Статья %1 не перечитана из базы данных.").arg(written->Fid);
    } catch (const EVelmarError& e) {
        problems << e.message();
    }
    return written;
}

// Puts fresh in place of the loaded record and writes the book's cache
// file. In database mode the row is already stored, so the record follows
// it even when the file cannot be written (that is reported); without the
// database the file is the store and is written first.
bool replaceAndWriteCache(TCorpus& corpus, TZvSearchArticle& shared, TZvSearchArticle& fresh, QStringList& problems) {
    const qint32 oldBook = shared.id_book;
    if (!databaseMode(corpus)) {
        try {
            corpus.SaveBook(fresh.id_book, &fresh);
            if (oldBook != fresh.id_book) corpus.SaveBook(oldBook, &fresh);
        } catch (const EVelmarError& e) {
            problems << e.message();
            return false;
        }
        corpus.ReplaceArticle(shared, std::move(fresh));
        return true;
    }
    corpus.ReplaceArticle(shared, std::move(fresh));
    try {
        if (oldBook != shared.id_book) corpus.SaveBook(oldBook);
        corpus.SaveBook(shared.id_book);
    } catch (const EVelmarError& e) {
        problems << QStringLiteral("Файл кэша книги не записан: %1").arg(e.message());
    }
    return true;
}

TArticleSaveResult saved(const QStringList& problems) { return {TSaveOutcome::Saved, problems.join(u'\n')}; }

}  // namespace

bool LoadArticleForEditing(TCorpus& corpus, qint32 id, TArticleEditSource& out, QString& problem) {
    TZvSearchArticle* shared = loaded(corpus, id, problem);
    if (!shared) return false;
    std::unique_ptr<TZvSearchArticle> a = editableCopy(corpus, *shared, problem);
    if (!a) return false;
    out = {id, a->parcont1, a->pareng, a->versiondate};
    return true;
}

TArticleSaveResult SaveArticleText(TCorpus& corpus, TWordsIndex& index, qint32 id, const QString& text,
                                   TDateTime openedVersion, bool overwriteNewer) {
    QString problem;
    TZvSearchArticle* shared = loaded(corpus, id, problem);
    if (!shared) return failed(problem);
    std::unique_ptr<TZvSearchArticle> copy = editableCopy(corpus, *shared, problem);
    if (!copy) return failed(problem);
    if (copy->versiondate > openedVersion && !overwriteNewer)
        return {TSaveOutcome::NewerTextExists, QStringLiteral("Есть более новая версия текста статьи %1.").arg(id)};

    copy->parcont1 = text;
    copy->parcontU = TZvSearchArticle::MakeParcontU(text);
    const TIntArray planned = PlanWordIds(index, text);
    copy->wrds2 = planned;

    QStringList problems;
    const bool db = databaseMode(corpus);
    if (db) {
        try {
            const QString xml = copy->SideDataText([&corpus](const QString& m) { corpus.showMessage(m); });
            corpus.database->SaveEditedText(id, copy->parcont1, copy->versiondate, xml, planned);
        } catch (const EVelmarError& e) {
            return failed(QStringLiteral("Статья %1 не сохранена: %2").arg(id).arg(e.message()));
        }
        copy->slovex = 1;
        copy = reloaded(corpus, *shared, std::move(copy), problems);
    }

    // The index goes from the words the loaded record has to the new text's.
    copy->wrds2 = shared->wrds2;
    if (!db) {
        // The cache file is the store here: written before anything else
        // changes, with the words the index is about to give the text.
        TZvSearchArticle candidate;
        copy->MakeCopy(candidate);
        candidate.wrds2 = planned;
        try {
            corpus.SaveBook(candidate.id_book, &candidate);
        } catch (const EVelmarError& e) {
            return failed(QStringLiteral("Статья %1 не сохранена: %2").arg(id).arg(e.message()));
        }
    }
    try {
        ReindexArticle(index, *copy, /*storeAtOnce=*/true);
    } catch (const EVelmarError& e) {
        problems << QStringLiteral("Файлы индекса слов не записаны: %1").arg(e.message());
    }
    if (copy->wrds2 != planned) {
        // Cannot happen while PlanWordIds follows ReindexArticle; if it
        // does, the index's ids are the ones to keep.
        problems << QStringLiteral("Номера слов статьи %1 записаны заново.").arg(id);
        if (db) {
            try {
                corpus.database->SaveEditedText(id, copy->parcont1, copy->versiondate, copy->otherdataxml, copy->wrds2);
            } catch (const EVelmarError& e) {
                problems << e.message();
            }
        }
    }
    if (db) {
        replaceAndWriteCache(corpus, *shared, *copy, problems);
    } else {
        const qint32 book = copy->id_book;
        corpus.ReplaceArticle(*shared, std::move(*copy));
        if (shared->wrds2 != planned) {
            try {
                corpus.SaveBook(book);
            } catch (const EVelmarError& e) {
                problems << e.message();
            }
        }
    }
    return saved(problems);
}

TArticleSaveResult SaveArticleEnglish(TCorpus& corpus, qint32 id, const QString& eng) {
    QString problem;
    TZvSearchArticle* shared = loaded(corpus, id, problem);
    if (!shared) return failed(problem);
    std::unique_ptr<TZvSearchArticle> copy = editableCopy(corpus, *shared, problem);
    if (!copy) return failed(problem);
    copy->pareng = eng.trimmed();
    QStringList problems;
    if (!databaseMode(corpus)) {
        // The cache record is the store; the file follows it.
        if (!replaceAndWriteCache(corpus, *shared, *copy, problems))
            return failed(QStringLiteral("Английский текст статьи %1 не сохранён: %2").arg(id).arg(problems.join(u'\n')));
        try {
            shared->UpdateEng(corpus);
        } catch (const EVelmarError& e) {
            problems << e.message();
        }
        return saved(problems);
    }
    // In database mode the file is what a reload reads: written first.
    try {
        copy->UpdateEng(corpus);
    } catch (const EVelmarError& e) {
        return failed(QStringLiteral("Английский текст статьи %1 не сохранён: %2").arg(id).arg(e.message()));
    }
    copy = reloaded(corpus, *shared, std::move(copy), problems);
    replaceAndWriteCache(corpus, *shared, *copy, problems);
    return saved(problems);
}

}  // namespace velmar
