#include "halvenmoor/calamities/ZVCalamityManager.h"

ZVCalamityManager& ZVCalamityManager::GetSingleton()
{
    static ZVCalamityManager sManager;
    return sManager;
}
