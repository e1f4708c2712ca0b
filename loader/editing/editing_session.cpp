/*
 * Builds the parts in member order over the one sheet. The command polls come first, since the
 * value editor takes them, and the value editor comes before the sheet operations, which take it.
 */
#include "loader/editing/editing_session.h"

#include "loader/catalogue/definition_tables.h"

namespace vrx::editing {

EditingSession::EditingSession(const SessionSurroundings& env)
    : env_(env),
      sheet_(env.sheet),
      polls_(env.link, env.engine, env.catalogue.specialRegs),
      editor_(EditSurroundings{env.store, env.catalogue, env.texts, env.link, polls_, sheet_.undo,
                               env.port}),
      operations_(SheetSurroundings{sheet_, editor_, env.store, env.catalogue, env.texts, env.link,
                                    env.port}),
      comparison_(ComparisonSurroundings{env.store, env.catalogue, sheet_, env.link, env.engine}) {}

}  // namespace vrx::editing
