#include "app/Manager.h"

#include "app/AppFacade.h"

namespace hearth {

Manager::Manager() : facade(&AppFacade::Instance()) {}

}  // namespace hearth
