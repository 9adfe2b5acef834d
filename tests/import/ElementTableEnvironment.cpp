// Every import test may meet an atom label, and a label is looked up in the
// element table, which start-up builds: the environment builds it first.
#include "ElementTableEnvironment.h"
