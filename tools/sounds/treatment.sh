# The praise a child hears when a tool's task is done (with the four cheers of the closing).
say praise_05.wav "Well done!"
say praise_06.wav "Awesome work!"
say praise_07.wav "Sparkly clean!"
