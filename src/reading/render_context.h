#pragma once

namespace velmar {

class TCorpus;
class TZvParameters;

// What rendering needs besides the article: the corpus (index titles,
// articles, the program folder, the message sink), the reader's settings and
// whether editor mode is on.
struct TRenderContext {
    TCorpus& corpus;
    const TZvParameters& params;
    bool redactormode = false;
};

}  // namespace velmar
