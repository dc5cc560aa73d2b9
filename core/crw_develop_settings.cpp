// core/crw_develop_settings.cpp (to be written)
