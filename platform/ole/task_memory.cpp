// platform/ole/task_memory.cpp (to be written)
